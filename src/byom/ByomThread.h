#pragma once
// The first camera-control protocol: one thread keeps a TCP connection to the receiver's port
// 8700 and speaks RTSP-style requests with it. Per connection: the server information first
// (CSeq 0), a heartbeat every second, the permission request once the user wants a device and
// the camera is available, then the queued camera and microphone commands while the receiver
// allows them. Every reply may carry the permission and the camera's availability; changes are
// reported through the status callback, on this object's thread.
//
// A connect that fails ends the thread with one report of connected 0 (on which the controller
// falls back to the second protocol). Six failed heartbeats in a row, or a failed command, lead
// to a new connection; a refusal ends the thread.
//
// Threads: the queue operations and queries may be called from any thread. The queue's lock is
// held only to look at or change the queue, never while talking to the receiver.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "byom/ByomMessages.h"
#include "byom/ByomStatus.h"

namespace kavora {

class ByomThread {
public:
    // Port and timings are taken from NetworkPorts and Timings now.
    ByomThread(std::string ip, ByomStatusCallback callback, void* user);
    ~ByomThread();  // stops the thread if it still runs
    ByomThread(const ByomThread&) = delete;
    ByomThread& operator=(const ByomThread&) = delete;

    void start();  // once per object
    // Asks the thread to end and waits for it (at most one connect, send or receive time-out).
    void stop();

    void startCamera(std::int32_t width, std::int32_t height, std::int32_t fps);
    void stopCamera();
    void startMicphone(std::int32_t sampleRate, std::int32_t channels);
    void stopMicphone();
    void quitByom();

    bool cameraRunning() const { return cameraRunning_; }
    bool micRunning() const { return micRunning_; }
    bool running() const { return running_; }

    // The codes waiting, in order (tests).
    std::deque<std::int32_t> queuedCommands() const;

private:
    struct Entry {
        std::int32_t code;
        std::uint64_t serial;  // tells a re-queued code from the one being sent
    };

    void ThreadFunc();
    void ByomQueueCommand(std::int32_t code);
    bool queueHolds(std::int32_t code) const;
    int queueLength() const;
    void requeueStarts();
    void ByomHeartBeatTick();
    bool ByomHeartBeat();
    bool ByomSetupCommand(std::int32_t code);
    int ByomHandleMessage();  // -1 failed, 0 nothing queued, 1 sent
    void ByomRequestPermission();
    void ByomParseResult(const char* text, std::size_t length);
    void nap() const;
    std::int64_t msClock() const;

    mutable std::mutex lock;  // guards queue and nextSerial only
    std::deque<Entry> queue;
    std::uint64_t nextSerial = 0;
    std::atomic<bool> running_{false};
    std::thread thread;
    const std::string ip;
    const int port;
    const int connectTimeoutMs, ioTimeoutMs, heartbeatMs, napMs;

    // The thread's own.
    std::int64_t lastHeartbeat = 0;
    std::uint64_t heartbeatFailures = 0;
    int fd = -1;
    std::int32_t cseq = 0;
    bool requestSent = false;
    ByomStatus status{1, -1, -1, -1};

    std::atomic<std::int32_t> channels{0}, sampleRate{0};
    std::atomic<std::int32_t> width{0}, height{0}, fps{0};
    std::atomic<bool> cameraRunning_{false}, micRunning_{false};
    std::atomic<std::int32_t> allowed{-1};
    std::atomic<std::int32_t> available{0};
    const ByomStatusCallback callback;
    void* const user;
};

}  // namespace kavora
