#pragma once
// The video half of a cast as the mirroring control client drives it: it connects the mirror
// stream to the receiver, captures and encodes the screen, holds back frames while paused, and
// reports on the client's status callback (-1 when the stream fails or ends without a requested
// stop). The client hands it the receiver's encoder changes. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/Device.h"
#include "mirroring/EncoderSettings.h"
#include "mirroring/VideoSessionEnvironment.h"

namespace kavora {

class MirrorVideoSession {
public:
    using MonitorCallback = std::function<void(std::int32_t status)>;
    virtual ~MirrorVideoSession() = default;

    virtual void setMonitorCallback(MonitorCallback callback) = 0;
    // Connects to the receiver's mirror stream port; capture starts once connected.
    virtual void startMrror() = 0;
    // A requested stop: no status follows.
    virtual void stopMirror() = 0;
    virtual void setPauseResumeMark(bool pause) = 0;
    virtual void setPauseCast(bool pause) = 0;
    virtual bool pauseCast() const = 0;
    // An encoder change from the receiver; one that changes nothing is ignored.
    virtual void changeEncoderAttributeRelated(const EncoderRequest& request) = 0;
};

// The screen capture and encoder of this desktop (VideoDisplaySession) for a cast to the receiver.
std::unique_ptr<MirrorVideoSession> makeMirrorVideoSession(DevicePtr device,
                                                           VideoSessionEnvironment env);

}  // namespace kavora
