// Stand-in until screen mirroring is built: a client that never connects and reports nothing.
#include "mirroring/RTSPClient.h"

#include <atomic>

#include "core/Logger.h"

namespace kavora {
namespace {

// Only the pause mark can be read back. The callback is stored and never called here, so a monitor
// gets no status code, neither success nor failure.
class UnbuiltRTSPClient final : public RTSPClient {
public:
    void setMonitorCallback(MonitorCallback callback) override { callback_ = std::move(callback); }
    void startMrror() override {
        // The flag is static and exchange returns its old value, so only the first start in the
        // process logs, whichever instance makes it.
        static std::atomic<bool> told{false};
        if (!told.exchange(true)) KVLogWarn("screen mirroring not built yet: no cast is started");
    }
    void stopMirror() override {}
    bool isBusy() const override { return false; }
    void setMirrorPause(bool pause) override { paused_ = pause; }
    bool getPauseMark() const override { return paused_; }
    void sendScreenChange() override {}

private:
    MonitorCallback callback_;
    bool paused_ = false;
};

}  // namespace

std::unique_ptr<RTSPClient> makeRTSPClient(DevicePtr) {
    return std::make_unique<UnbuiltRTSPClient>();
}

}  // namespace kavora
