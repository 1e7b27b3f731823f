// Stand-in until the camera bridge is built: a manager that controls nothing and drops what it
// is handed.
#include "byom/BYOMManager.h"

#include "core/Logger.h"

namespace kavora {
namespace {

class UnbuiltBYOMManager final : public BYOMManager {
public:
    UnbuiltBYOMManager() {
        KVLogWarn("camera bridge not built yet: no virtual camera or microphone");
    }
    void setDelegate(BYOMManagerOperator*) override {}
    void startBYOM(const QString&) override {}
    void stopBYOM() override {}
    void openBYOM(bool, bool) override {}
    void closeBYOM(bool, bool) override {}
    void quitBYOM() override {}
    bool isBYOMCameraRuning() const override { return false; }
    void setupCam() override {}
    void teardownCam() override {}
    void decodeCameraFrame(const std::uint8_t*, std::uint32_t, std::int8_t,
                           const QString&) override {}
    void resetResampleValue() override {}
    void sendAudioData(const QByteArray&) override {}
};

}  // namespace

BYOMManager& BYOMManager::getInstance() {
    static UnbuiltBYOMManager manager;
    return manager;
}

}  // namespace kavora
