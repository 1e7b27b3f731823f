#include "byom/ByomBridgeManager.h"

#include "core/Logger.h"
#include "platform/MainQueue.h"

namespace kavora {

ByomBridgeManager::ByomBridgeManager(ByomControl& controller, std::unique_ptr<ByomMediaFeeds> feeds)
    : controller_(controller),
      feeds_(feeds ? std::move(feeds) : std::make_unique<ByomMediaFeeds>()) {}

ByomBridgeManager::~ByomBridgeManager() {
    if (byomController) {
        byomController->setDelegate(nullptr);
        byomController->unInit();
    }
}

void ByomBridgeManager::setDelegate(BYOMManagerOperator* delegate) {
    delegate_ = delegate;
}

void ByomBridgeManager::startBYOM(const QString& receiverIp) {
    stopBYOM();
    byomController = &controller_;
    byomController->setDelegate(this);
    byomController->init(receiverIp.toStdString());
}

void ByomBridgeManager::stopBYOM() {
    if (!byomController) return;
    byomController->setDelegate(nullptr);
    byomController->unInit();
}

void ByomBridgeManager::openBYOM(bool camera, bool microphone) {
    if (!byomController) return;
    if (camera && !byomController->getIsCameraRunning()) byomController->startCamera(1280, 720, 30);
    if (microphone && !byomController->getIsMicPhoneRuning()) {
        const std::int64_t type = byomController->getControlType();
        if (type == 2) {
            byomController->startMicphone(22050, 1);
        } else if (type == 1) {
            byomController->startMicphone(44100, 1);
        } else {
            KVLogInfo("ControlType error:{}", type);
        }
    }
}

void ByomBridgeManager::closeBYOM(bool camera, bool microphone) {
    if (!byomController) return;
    if (camera && byomController->getIsCameraRunning()) byomController->stopCamera();
    if (microphone && byomController->getIsMicPhoneRuning()) byomController->stopMicphone();
}

void ByomBridgeManager::quitBYOM() {
    if (byomController) byomController->quitByom();
}

bool ByomBridgeManager::isBYOMCameraRuning() const {
    return byomController && byomController->getIsCameraRunning();
}

bool ByomBridgeManager::isBYOMMicrophoneRunning() const {
    return byomController && byomController->getIsMicPhoneRuning();
}

void ByomBridgeManager::setupCam() {
    feeds_->setupCamPack();
}

void ByomBridgeManager::teardownCam() {
    feeds_->teardownCamPack();
}

void ByomBridgeManager::decodeCameraFrame(const std::uint8_t* data, std::uint32_t length,
                                          std::int8_t frameFlag, const QString& senderIp) {
    feeds_->decodeFrameData(data, length, frameFlag, senderIp);
}

void ByomBridgeManager::resetResampleValue() {
    const std::int64_t type = controller_.getControlType();
    KVSysLog("Enter reset resample value:{}", type);
    if (type == 1 || type == 2) {
        feeds_->reInitResampleHandle(type);
    } else {
        KVSysLog("Reset resample value cause type error:{}", type);
    }
}

void ByomBridgeManager::sendAudioData(const QByteArray& pcm) {
    feeds_->sendAudioDataToDriver(pcm);
}

void ByomBridgeManager::byomStateChangedAction(ByomStatus status) {
    MainQueue::async([this, alive = std::weak_ptr<int>(alive_), status] {
        if (!alive.lock() || !delegate_) return;
        delegate_->byomStatusChangedEvent(&status);
    });
}

}  // namespace kavora
