#pragma once
// A worker thread with a cooperative stop: start() runs run() on a new thread and returns once
// it runs; stop() asks it to end and waits until it has. Subclasses loop in run() while
// isRunning().
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kavora {

class cast_thread {
public:
    cast_thread() = default;
    // A subclass stops the worker in its own destructor, before its fields go.
    virtual ~cast_thread();
    cast_thread(const cast_thread&) = delete;
    cast_thread& operator=(const cast_thread&) = delete;

    void start();
    void stop();
    bool isRunning() const { return task_runing_ == 1 && task_quit_req_ == 0; }

protected:
    virtual void run() {}
    // Sleeps up to ms, less when a stop is asked for. Worker thread.
    void sleepFor(std::int64_t ms);

private:
    void doWork();

    std::mutex lock_;  // serialises start and stop
    std::thread thread_;
    std::atomic<std::int32_t> task_runing_{0};
    std::atomic<std::int32_t> task_quit_req_{0};
    std::mutex wakeLock_;
    std::condition_variable wake_;
};

}  // namespace kavora
