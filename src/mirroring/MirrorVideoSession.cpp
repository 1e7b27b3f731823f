// Stand-in until the screen capture is built: a video session that sends nothing and keeps its
// pause mark.
#include "mirroring/MirrorVideoSession.h"

#include "core/Logger.h"

namespace kavora {
namespace {

class UnbuiltVideoSession final : public MirrorVideoSession {
public:
    void setMonitorCallback(MonitorCallback) override {}
    void startMrror() override { KVLogWarn("screen capture not built yet: no video is sent"); }
    void stopMirror() override {}
    void setPauseResumeMark(bool pause) override { paused_ = pause; }
    void setPauseCast(bool pause) override { paused_ = pause; }
    bool pauseCast() const override { return paused_; }

private:
    bool paused_ = false;
};

}  // namespace

std::unique_ptr<MirrorVideoSession> makeMirrorVideoSession(DevicePtr) {
    return std::make_unique<UnbuiltVideoSession>();
}

}  // namespace kavora
