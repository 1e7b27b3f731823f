#pragma once
// The mirroring control client of one cast attempt: the session screen makes one per attempt,
// keeps it while the cast runs and drops it when a recast replaces it or a cancel ends it. Its
// status codes reach the monitor callback on the main thread.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/Device.h"

namespace kavora {

// Status codes of the monitor callback.
inline constexpr std::int32_t MIRROR_SOCKET_CONNECT_SUCCESS = 0;
inline constexpr std::int32_t MIRROR_SOCKET_CONNECT_FAILED = -1;
inline constexpr std::int32_t MIRROR_SOCKET_CLOSE_BY_TIMEOUT = -6;
inline constexpr std::int32_t MIRROR_SOCKET_CLOSE_BY_SERVEREXIT = -7;
inline constexpr std::int32_t MIRROR_SOCKET_CLOSE_BY_HEARTBEAT_TIMEOUT = -8;

class RTSPClient {
public:
    using MonitorCallback = std::function<void(std::int32_t status)>;
    virtual ~RTSPClient() = default;

    virtual void setMonitorCallback(MonitorCallback callback) = 0;
    // Connects to the receiver's mirroring port with a 4 s time-out and sets up the stream.
    virtual void startMrror() = 0;
    // TEARDOWN and disconnect after the pending writes; nothing when not connected.
    virtual void stopMirror() = 0;
    // True while the client holds its control connection.
    virtual bool isBusy() const = 0;
    virtual void setMirrorPause(bool pause) = 0;
    virtual bool getPauseMark() const = 0;
    // SET_PARAMETER with "AspectRatio: <settings::getKeepAspectValue()>".
    virtual void sendScreenChange() = 0;
};

}  // namespace kavora
