/*
 * Runs a subclass's run() on one thread at a time: task_runing_ marks the work, task_quit_req_
 * asks it to end, and wake_ cuts sleepFor short.
 */
#include "preview/cast_thread.h"

#include <chrono>

namespace kavora {

cast_thread::~cast_thread() {
    stop();
}

void cast_thread::start() {
    std::lock_guard<std::mutex> guard(lock_);
    if (thread_.joinable()) {
        if (task_runing_) return;
        // run() has returned by itself, but its thread is still joinable, and assigning over a
        // joinable std::thread terminates the program.
        thread_.join();
    }
    task_quit_req_ = 0;
    task_runing_ = 1;  // set before the thread exists, so isRunning() holds from here on
    thread_ = std::thread([this] { doWork(); });
}

void cast_thread::stop() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!thread_.joinable()) return;
    {
        // Without this lock the request could fall between sleepFor's check and its wait, and the
        // wake-up would be missed.
        std::lock_guard<std::mutex> wakeGuard(wakeLock_);
        task_quit_req_ = 1;
    }
    wake_.notify_all();
    thread_.join();
    task_runing_ = 0;
    task_quit_req_ = 0;
}

void cast_thread::sleepFor(std::int64_t ms) {
    if (ms <= 0) return;
    std::unique_lock<std::mutex> guard(wakeLock_);
    wake_.wait_for(guard, std::chrono::milliseconds(ms), [this] { return task_quit_req_ != 0; });
}

void cast_thread::doWork() {
    run();
    task_runing_ = 0;
}

}  // namespace kavora
