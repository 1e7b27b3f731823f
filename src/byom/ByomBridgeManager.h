#pragma once
// The camera bridge as the application and the session screen see it (the process's
// BYOMManager): a bridge session runs the receiver's camera-control protocol through the
// controller, and the camera and microphone requests carry the parameters of the control type
// that runs. Status reports reach the delegate on the main queue, as a copy.
#include <memory>

#include "byom/BYOMManager.h"
#include "byom/ByomControl.h"
#include "byom/ByomMediaFeeds.h"

namespace kavora {

class ByomBridgeManager final : public BYOMManager, public ByomControllerOperator {
public:
    // The controller outlives the manager; no feeds: the base that feeds nothing.
    ByomBridgeManager(ByomControl& controller, std::unique_ptr<ByomMediaFeeds> feeds);
    ~ByomBridgeManager() override;

    void setDelegate(BYOMManagerOperator* delegate) override;
    void startBYOM(const QString& receiverIp) override;
    void stopBYOM() override;
    void openBYOM(bool camera, bool microphone) override;
    void closeBYOM(bool camera, bool microphone) override;
    void quitBYOM() override;
    bool isBYOMCameraRuning() const override;
    bool isBYOMMicrophoneRunning() const override;
    void setupCam() override;
    void teardownCam() override;
    void decodeCameraFrame(const std::uint8_t* data, std::uint32_t length, std::int8_t frameFlag,
                           const QString& senderIp) override;
    void resetResampleValue() override;
    void sendAudioData(const QByteArray& pcm) override;

    // ByomControllerOperator: any thread.
    void byomStateChangedAction(ByomStatus status) override;

private:
    ByomControl& controller_;
    ByomControl* byomController = nullptr;     // set by the first startBYOM; main thread
    BYOMManagerOperator* delegate_ = nullptr;  // main thread
    const std::unique_ptr<ByomMediaFeeds> feeds_;
    // Reports queued for the main thread reach the manager only while this lives.
    const std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace kavora
