#include "byom/ByomThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "byom/ByomSocket.h"
#include "byom/KVLog.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "platform/ThreadName.h"

namespace kavora {

namespace {
constexpr char kTag[] = "ByomApi_70";
constexpr char kLifeTag[] = "ByomApi_60";
}  // namespace

ByomThread::ByomThread(std::string ip, ByomStatusCallback callback, void* user)
    : ip(std::move(ip)),
      port(NetworkPorts::current().byomControlFirst),
      connectTimeoutMs(static_cast<int>(Timings::current().byomConnectTimeout)),
      ioTimeoutMs(static_cast<int>(Timings::current().byomIoTimeout)),
      heartbeatMs(static_cast<int>(Timings::current().byomHeartbeat)),
      napMs(static_cast<int>(Timings::current().byomNap)),
      callback(callback),
      user(user) {
    BYOM_LOG_DEBUG(kLifeTag, "***** byomControlType == 1 init *****");
}

ByomThread::~ByomThread() {
    BYOM_LOG_DEBUG(kLifeTag, "***** byomControlType == 1 release *****");
    stop();
}

void ByomThread::start() {
    BYOM_LOG_DEBUG(kTag, "ByomThread start.%p", static_cast<void*>(this));
    if (thread.joinable()) return;
    running_ = true;
    thread = std::thread([this] { ThreadFunc(); });
}

void ByomThread::stop() {
    if (!thread.joinable()) return;
    BYOM_LOG_DEBUG(kTag, "ByomThread stop begin.%p,", static_cast<void*>(this));
    running_ = false;
    // From its own status callback only the request can be made; the owner joins it later.
    if (thread.get_id() == std::this_thread::get_id()) return;
    thread.join();
    BYOM_LOG_DEBUG(kTag, "ByomThread stop over.%p", static_cast<void*>(this));
}

void ByomThread::startCamera(std::int32_t w, std::int32_t h, std::int32_t f) {
    width = w;
    height = h;
    fps = f;
    ByomQueueCommand(kByomCameraStart);
}

void ByomThread::stopCamera() {
    ByomQueueCommand(kByomCameraStop);
}

void ByomThread::startMicphone(std::int32_t rate, std::int32_t count) {
    sampleRate = rate;
    channels = count;
    ByomQueueCommand(kByomMicStart);
}

void ByomThread::stopMicphone() {
    ByomQueueCommand(kByomMicStop);
}

void ByomThread::quitByom() {
    ByomQueueCommand(kByomQuit);
}

std::deque<std::int32_t> ByomThread::queuedCommands() const {
    std::lock_guard guard(lock);
    std::deque<std::int32_t> codes;
    for (const Entry& entry : queue)
        codes.push_back(entry.code);
    return codes;
}

void ByomThread::ByomQueueCommand(std::int32_t code) {
    std::lock_guard guard(lock);
    std::erase_if(queue, [code](const Entry& entry) { return entry.code == code; });
    queue.push_back({code, nextSerial++});
}

bool ByomThread::queueHolds(std::int32_t code) const {
    std::lock_guard guard(lock);
    return std::any_of(queue.begin(), queue.end(),
                       [code](const Entry& entry) { return entry.code == code; });
}

int ByomThread::queueLength() const {
    std::lock_guard guard(lock);
    return static_cast<int>(queue.size());
}

void ByomThread::requeueStarts() {
    if (cameraRunning_) ByomQueueCommand(kByomCameraStart);
    if (micRunning_) ByomQueueCommand(kByomMicStart);
}

void ByomThread::nap() const {
    std::this_thread::sleep_for(std::chrono::milliseconds(napMs));
}

// Only differences are used: a monotonic clock, so that a change of the wall clock neither
// floods nor starves the heartbeat.
std::int64_t ByomThread::msClock() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ByomThread::ThreadFunc() {
    setCurrentThreadName("byom.control1");
    BYOM_LOG_DEBUG(kTag, "ByomThread Task this = %p", static_cast<void*>(this));
    bool connectFailed = false;
    while (running_) {
        BYOM_LOG_DEBUG(kTag, "byom socket connect begin(seqNum = %d)(isServerByomAlled = %d)", cseq,
                       allowed.load());
        requestSent = false;
        cseq = 0;
        lastHeartbeat = 0;
        heartbeatFailures = 0;
        fd = byom_socket_connect(ip.c_str(), port, kByomSocketTcp, connectTimeoutMs);
        if (fd < 0) {
            BYOM_LOG_DEBUG(kTag, "byom socket connect failed!!!(%s)", ip.c_str());
            nap();
            running_ = false;
            connectFailed = true;
            break;
        }
        status.connected = 1;
        requeueStarts();
        ByomSetupCommand(kByomGetServerInfo);

        while (running_) {
            const std::int32_t permission = allowed;
            if (permission < 0) {
                if (available == 1 && (queueHolds(kByomCameraStart) || queueHolds(kByomMicStart)))
                    ByomRequestPermission();
                ByomHeartBeatTick();
            } else if (permission == 1) {
                if (available != 0) {
                    const int handled = ByomHandleMessage();
                    if (handled < 0) {
                        BYOM_LOG_DEBUG(kTag, "byom handle message failed!!!");
                        break;
                    }
                    if (handled > 0) continue;
                    ByomHeartBeatTick();
                } else {
                    BYOM_LOG_DEBUG(kTag, "byom camera is removed!!!!");
                    requeueStarts();
                    ByomHeartBeatTick();
                }
            } else {
                running_ = false;
                BYOM_LOG_DEBUG(kTag, "byom send request is refused!!!");
                break;
            }
            if (heartbeatFailures > 5) {
                BYOM_LOG_DEBUG(kTag, "byom heartbeat timeout!!!");
                break;
            }
        }
        nap();
        byom_socket_close(fd);
        fd = -1;
    }
    if (fd >= 0) {
        byom_socket_close(fd);
        fd = -1;
    }
    if (connectFailed) {
        status.connected = 0;
        callback(status, user);
    }
    BYOM_LOG_DEBUG(kTag, "ByomThread Task tid = %ld exit.",
                   static_cast<long>(::syscall(SYS_gettid)));
}

void ByomThread::ByomHeartBeatTick() {
    if (msClock() - lastHeartbeat < heartbeatMs) {
        nap();
        return;
    }
    const bool ok = ByomHeartBeat();
    lastHeartbeat = msClock();
    heartbeatFailures = ok ? 0 : heartbeatFailures + 1;
}

bool ByomThread::ByomHeartBeat() {
    if (fd < 0) {
        BYOM_LOG_ERROR(kTag, "Setup option socket error\n");
        return false;
    }
    const std::string request = byomHeartbeatRequest(ip, cseq++);
    if (byom_socket_send(fd, request.data(), request.size(), ioTimeoutMs) < 0) {
        BYOM_LOG_ERROR(kTag, "ByomHeartBeat send data error\n");
        return false;
    }
    char reply[kByomBufferSize] = {};
    const ssize_t got = byom_socket_recv(fd, reply, sizeof reply - 1, ioTimeoutMs);
    // A time-out is quiet; a connection the receiver closed is a failure like an error.
    if (got < 0) {
        BYOM_LOG_ERROR(kTag, "ByomHeartBeat read data error\n");
        return false;
    }
    if (got > 0) ByomParseResult(reply, static_cast<std::size_t>(got));
    return true;
}

bool ByomThread::ByomSetupCommand(std::int32_t code) {
    if (fd < 0) {
        BYOM_LOG_ERROR(kTag, "Setup command socket error\n");
        return false;
    }
    const ByomCameraParams camera{width, height, fps};
    const ByomMicParams mic{sampleRate, channels};
    const std::string body = byomCommandBody(code, camera, mic);
    const char* name = byomCommandName(code);
    switch (code) {
        case kByomCameraStart:
            cameraRunning_ = true;
            BYOM_LOG_ERROR(kTag, "Setup command = %s width = %d height=%d fps = %d\n", name,
                           camera.width, camera.height, camera.fps);
            break;
        case kByomMicStart:
            micRunning_ = true;
            BYOM_LOG_ERROR(kTag, "Setup command = %s sample=%d channel=%d \n", name, mic.sampleRate,
                           mic.channels);
            break;
        case kByomGetServerInfo:
            BYOM_LOG_ERROR(kTag, "Setup command = %s", name);
            break;
        case kByomCameraStop:
        case kByomQuit:
            cameraRunning_ = false;
            BYOM_LOG_ERROR(kTag, "Setup command = %s \n", name);
            break;
        case kByomMicStop:
            micRunning_ = false;
            BYOM_LOG_ERROR(kTag, "Setup command = %s \n", name);
            break;
        case kByomRequest:
            BYOM_LOG_ERROR(kTag, "Setup command = %s \n", name);
            break;
        default:
            BYOM_LOG_ERROR(kTag, "Setup command = %d \n", code);
            break;
    }
    const std::optional<std::string> request = byomSetupRequest(ip, cseq++, code, body);
    if (!request || byom_socket_send(fd, request->data(), request->size(), ioTimeoutMs) < 0) {
        BYOM_LOG_ERROR(kTag, "SetupCommand send data error\n");
        return false;
    }
    char reply[kByomBufferSize] = {};
    const ssize_t got = byom_socket_recv(fd, reply, sizeof reply - 1, ioTimeoutMs);
    if (got <= 0) {
        BYOM_LOG_ERROR(kTag, "SetupCommand read data error = (%d),retry.\n", static_cast<int>(got));
        return false;
    }
    ByomParseResult(reply, static_cast<std::size_t>(got));
    return true;
}

int ByomThread::ByomHandleMessage() {
    Entry head{};
    {
        std::lock_guard guard(lock);
        if (queue.empty()) return 0;
        head = queue.front();
    }
    if (!ByomSetupCommand(head.code)) return -1;  // it stays at the head for the next connection
    std::lock_guard guard(lock);
    std::erase_if(queue, [&head](const Entry& entry) { return entry.serial == head.serial; });
    return 1;
}

void ByomThread::ByomRequestPermission() {
    if (requestSent) return;
    if (ByomSetupCommand(kByomRequest)) {
        BYOM_LOG_DEBUG(kTag, "byom do request success");
        requestSent = true;
    } else {
        BYOM_LOG_DEBUG(kTag, "byom do request failed!!!");
    }
}

void ByomThread::ByomParseResult(const char* text, std::size_t length) {
    ByomReplyValues values{allowed, available};
    parseByomReply(text, length, values, queueLength());
    allowed = values.allowed;
    available = values.available;
    if (values.allowed == status.allowed && values.available == status.cameraAvailable) return;
    BYOM_LOG_DEBUG(kTag,
                   "byomStateChanged ------ currentIsServerByomAlled = %d, currentAvaliable = %d,"
                   "oldServerByomAlled = %d,  oldAvaliable = %d",
                   values.allowed, values.available, status.allowed, status.cameraAvailable);
    status.allowed = values.allowed;
    status.cameraAvailable = values.available;
    callback(status, user);
}

}  // namespace kavora
