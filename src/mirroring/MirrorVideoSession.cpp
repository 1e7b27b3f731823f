/*
 * Adapts VideoDisplaySession to the MirrorVideoSession interface by forwarding each call
 * unchanged. The control client gets the adapter from the factory and so depends on the interface
 * alone. No state is kept here besides the wrapped session.
 */
#include "mirroring/MirrorVideoSession.h"

#include "mirroring/VideoDisplaySession.h"

namespace kavora {
namespace {

// The video session of this desktop as the client drives it.
class DisplayVideoSession final : public MirrorVideoSession {
public:
    DisplayVideoSession(DevicePtr device, VideoSessionEnvironment env)
        : session_(std::move(device), std::move(env)) {}
    void setMonitorCallback(MonitorCallback callback) override {
        session_.setMonitorCallback(std::move(callback));
    }
    void startMrror() override { session_.startMrror(); }
    void stopMirror() override { session_.stopMirror(); }
    void setPauseResumeMark(bool pause) override { session_.setPauseResumeMark(pause); }
    void setPauseCast(bool pause) override { session_.setPauseCast(pause); }
    bool pauseCast() const override { return session_.pauseCast(); }
    void changeEncoderAttributeRelated(const EncoderRequest& request) override {
        session_.changeEncoderAttributeRelated(request);
    }

private:
    // Held by value, so the session is destroyed together with the adapter, also when that is
    // deleted through the interface pointer.
    VideoDisplaySession session_;
};

}  // namespace

// The caller owns the result; device and environment are moved on into the session.
std::unique_ptr<MirrorVideoSession> makeMirrorVideoSession(DevicePtr device,
                                                           VideoSessionEnvironment env) {
    return std::make_unique<DisplayVideoSession>(std::move(device), std::move(env));
}

}  // namespace kavora
