#pragma once
// The second camera-control protocol: one thread keeps a TCP connection to the receiver's port
// 8600 and exchanges short text commands with it. It asks whether a camera is available right
// after the first connection and then every 1.5 s, and sends the camera's and microphone's
// start or stop whenever one is marked; there is no permission step (the first answer counts
// as allowed). Availability changes are reported through the status callback, on this object's
// thread.
//
// A failed send or a receive that finds the connection closed drops the connection; the next
// pass connects again and re-sends the starts of the devices that ran. The fifth failed connect
// of the object's life ends the thread with one report of connected 0. Connects and receives
// are bounded and notice a stop within one nap.
//
// Threads: the request flags and queries may be used from any thread.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "byom/ByomStatus.h"

namespace kavora {

class ByomMonitor {
public:
    // Timings are taken from Timings now.
    ByomMonitor(std::string ip, int port, ByomStatusCallback callback, void* user);
    ~ByomMonitor();  // stops the thread if it still runs
    ByomMonitor(const ByomMonitor&) = delete;
    ByomMonitor& operator=(const ByomMonitor&) = delete;

    void start();  // once per object
    // Asks the thread to end, waits for it, and closes the connection.
    void stop();

    // (true, true) asks for the start, (true, false) for the stop; the last choice made before
    // the thread gets to it is what is sent.
    void requestCamera(bool pending, bool wanted);
    void requestMicrophone(bool pending, bool wanted);
    bool isCameraRunning() const { return cameraRunning; }
    bool isMicrophoneRunning() const { return micRunning; }
    bool isThreadRunning() const { return threadRunning; }

private:
    void run();
    bool connectToHost();
    // Sends the command and returns the answer's text (empty when none came). A failed send or
    // a closed connection drops the connection (fd becomes -1).
    std::string exchange(const char* command);
    void closeSocket();
    void markRestarts();
    // Sends the start or the stop as wanted says; true when it was the start.
    bool sendDevice(std::atomic<bool>& wanted, std::atomic<bool>& running, const char* start,
                    const char* stop, std::string& answer);
    void checkAvailability();
    void nap() const;

    const std::string ip;
    const int port;
    const int connectTimeoutMs, receiveTimeoutMs, napMs, checkIntervalMs;
    std::atomic<bool> cameraPending{false}, micPending{false};
    std::atomic<bool> cameraWanted{false}, micWanted{false};
    std::atomic<bool> cameraRePending{false}, micRePending{false};
    std::atomic<bool> cameraReWanted{false}, micReWanted{false};
    std::atomic<bool> firstCheck{true};
    std::atomic<bool> cameraAvailable{false};
    std::atomic<bool> cameraRunning{false}, micRunning{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> running{true};
    std::atomic<bool> threadRunning{false};
    bool reconnect = false;

    // The thread's own.
    int connectFailures = 0;
    int fd = -1;
    ByomStatus status{2, -1, -1, -1};

    std::thread thread;
    const ByomStatusCallback callback;
    void* const user;
};

}  // namespace kavora
