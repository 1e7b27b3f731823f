#include "byom/ByomMonitor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "byom/KVLog.h"
#include "core/Timings.h"
#include "platform/ThreadName.h"

namespace kavora {

namespace {

constexpr char kTag[] = "ByomApi_60";
constexpr char kAvailabilityCheck[] = "CameraAvailabilityCheck";
constexpr char kCameraStart[] = "CameraStart\n1280x720";  // the size is always this one
constexpr char kCameraStop[] = "CameraStop\r\n";
constexpr char kMicStart[] = "MicrophoneStart";
constexpr char kMicStop[] = "MicrophoneStop";
constexpr std::size_t kAnswerSize = 1024;

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

ByomMonitor::ByomMonitor(std::string ip, int port, ByomStatusCallback callback, void* user)
    : ip(std::move(ip)),
      port(port),
      connectTimeoutMs(static_cast<int>(Timings::current().byomConnectTimeout)),
      receiveTimeoutMs(static_cast<int>(Timings::current().byomIoTimeout)),
      napMs(static_cast<int>(Timings::current().byomNap)),
      checkIntervalMs(static_cast<int>(Timings::current().byomAvailabilityCheck)),
      callback(callback),
      user(user) {
    BYOM_LOG_DEBUG(kTag, "***** byomControlType == 2 init *****");
}

ByomMonitor::~ByomMonitor() {
    BYOM_LOG_DEBUG(kTag, "***** byomControlType == 2 release *****");
    stop();
}

void ByomMonitor::start() {
    if (thread.joinable()) return;
    threadRunning = true;
    thread = std::thread([this] {
        run();
        threadRunning = false;
    });
}

void ByomMonitor::stop() {
    stopRequested = true;
    running = false;
    // From its own status callback only the request can be made; the owner joins it later.
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
    if (!thread.joinable()) closeSocket();
}

void ByomMonitor::requestCamera(bool pending, bool wanted) {
    cameraWanted = wanted;
    cameraPending = pending;
}

void ByomMonitor::requestMicrophone(bool pending, bool wanted) {
    micWanted = wanted;
    micPending = pending;
}

void ByomMonitor::nap() const {
    std::this_thread::sleep_for(std::chrono::milliseconds(napMs));
}

void ByomMonitor::closeSocket() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void ByomMonitor::markRestarts() {
    if (cameraRunning) {
        cameraReWanted = true;
        cameraRePending = true;
    }
    if (micRunning) {
        micReWanted = true;
        micRePending = true;
    }
}

bool ByomMonitor::connectToHost() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        BYOM_LOG_ERROR(kTag, "Socket creation failed:%s", std::strerror(errno));
        return false;
    }
    if (port <= 0 || port > 65535 || ::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1) {
        BYOM_LOG_ERROR(kTag, "Invalid address/ Address not supported:%s", ip.c_str());
        closeSocket();
        return false;
    }
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    int failure = result == 0 ? 0 : errno;
    if (failure == EINPROGRESS) {
        // Waited for in naps, so that a stop is noticed.
        failure = ETIMEDOUT;
        const std::int64_t deadline = nowMs() + connectTimeoutMs;
        while (!stopRequested && nowMs() < deadline) {
            pollfd entry{fd, POLLOUT, 0};
            const int ready = ::poll(&entry, 1, napMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) {
                failure = errno;
                break;
            }
            if (ready == 0) continue;
            socklen_t length = sizeof failure;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length) != 0) failure = errno;
            break;
        }
        if (stopRequested && failure == ETIMEDOUT) failure = ECANCELED;
    }
    if (failure != 0) {
        BYOM_LOG_ERROR(kTag, "Connection failed:%s", std::strerror(failure));
        closeSocket();
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

std::string ByomMonitor::exchange(const char* command) {
    if (fd < 0) return {};
    const std::size_t length = std::strlen(command);
    // A connection the receiver reset gives a send error here, never SIGPIPE.
    if (::send(fd, command, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) {
        closeSocket();
        return {};
    }
    const std::int64_t deadline = nowMs() + receiveTimeoutMs;
    while (!stopRequested && nowMs() < deadline) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, napMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) continue;
        char answer[kAnswerSize] = {};
        const ssize_t got = ::recv(fd, answer, sizeof answer - 1, 0);
        if (got <= 0) {
            closeSocket();  // closed by the receiver, or broken
            return {};
        }
        return std::string(answer, static_cast<std::size_t>(got)).c_str();
    }
    return {};
}

bool ByomMonitor::sendDevice(std::atomic<bool>& wanted, std::atomic<bool>& runningFlag,
                             const char* start, const char* stop, std::string& answer) {
    const bool starting = wanted;
    answer = exchange(starting ? start : stop);
    runningFlag = starting;
    return starting;
}

void ByomMonitor::checkAvailability() {
    const std::string answer = exchange(kAvailabilityCheck);
    BYOM_LOG_DEBUG(kTag, "CameraAvailability zzzzzz: %s", answer.c_str());
    if (answer.find('1') != std::string::npos) {
        if (!cameraAvailable) {
            BYOM_LOG_DEBUG(kTag, "cameraAvailability change to: %s", "false");
            cameraAvailable = true;
            status.allowed = 1;
            status.cameraAvailable = 1;
            callback(status, user);
        }
    } else if (answer.find('0') != std::string::npos) {
        if (cameraAvailable) {
            BYOM_LOG_DEBUG(kTag, "cameraAvailability change to: %s", "true");
            cameraAvailable = false;
            status.allowed = -1;
            status.cameraAvailable = -1;
            callback(status, user);
        }
    } else {
        BYOM_LOG_DEBUG(kTag, "Camera availability receive: %s", answer.c_str());
    }
}

void ByomMonitor::run() {
    setCurrentThreadName("byom.control2");
    while (!stopRequested) {
        if (!connectToHost()) {
            BYOM_LOG_ERROR(kTag, "camera monitor socket connect error:%d", connectFailures);
            if (connectFailures > 3) {
                status.connected = 0;
                callback(status, user);
                break;
            }
            ++connectFailures;
            markRestarts();
            nap();
            continue;
        }
        status.connected = 1;
        std::int64_t lastCheck = nowMs();

        while (running) {
            if (firstCheck) {
                const std::string answer = exchange(kAvailabilityCheck);
                BYOM_LOG_DEBUG(kTag, "CameraAvailability first check result: %s", answer.c_str());
                cameraAvailable = answer.find('1') != std::string::npos;
                status.allowed = 1;
                status.cameraAvailable = cameraAvailable ? 1 : 0;
                callback(status, user);
                firstCheck = false;
            }
            std::string answer;
            if (cameraPending.exchange(false)) {
                if (sendDevice(cameraWanted, cameraRunning, kCameraStart, kCameraStop, answer)) {
                    BYOM_LOG_DEBUG(kTag, "start camera result:%s", answer.c_str());
                } else {
                    BYOM_LOG_DEBUG(kTag, "stop camera result:%s", answer.c_str());
                }
            }
            if (micPending.exchange(false)) {
                if (sendDevice(micWanted, micRunning, kMicStart, kMicStop, answer)) {
                    BYOM_LOG_DEBUG(kTag, "start microphone result:%s", answer.c_str());
                } else {
                    BYOM_LOG_DEBUG(kTag, "stop microphone result:%s", answer.c_str());
                }
            }
            if (cameraRePending.exchange(false)) {
                if (sendDevice(cameraReWanted, cameraRunning, kCameraStart, kCameraStop, answer)) {
                    BYOM_LOG_DEBUG(kTag, "restart camera result:%s", answer.c_str());
                } else {
                    BYOM_LOG_DEBUG(kTag, "restop camera result:%s", answer.c_str());
                }
            }
            if (micRePending.exchange(false)) {
                if (sendDevice(micReWanted, micRunning, kMicStart, kMicStop, answer)) {
                    BYOM_LOG_DEBUG(kTag, "restart microphone result:%s", answer.c_str());
                } else {
                    BYOM_LOG_DEBUG(kTag, "restop microphone result:%s", answer.c_str());
                }
            }
            // A dropped connection is taken up at once, not only at the next availability check.
            if (fd >= 0 && nowMs() - lastCheck < checkIntervalMs) {
                nap();
                continue;
            }
            if (stopRequested) {
                reconnect = false;
                break;
            }
            if (fd < 0) {
                BYOM_LOG_ERROR(kTag, "camera sokcet is disconnect, begin connect....");
                reconnect = true;
                break;
            }
            checkAvailability();
            lastCheck = nowMs();
        }

        if (reconnect) {
            BYOM_LOG_DEBUG(kTag, "camera monitor reconnect");
            reconnect = false;
            closeSocket();
            markRestarts();
            continue;
        }
        BYOM_LOG_DEBUG(kTag, "camera monitor ready to exit");
        break;
    }
    closeSocket();
    BYOM_LOG_DEBUG(kTag, "camera monitor has been exit.......");
}

}  // namespace kavora
