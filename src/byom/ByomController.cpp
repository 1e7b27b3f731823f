#include "byom/ByomController.h"

#include "byom/ByomMonitor.h"
#include "byom/ByomThread.h"
#include "byom/KVLog.h"
#include "core/NetworkPorts.h"

namespace kavora {

namespace {
constexpr char kTag[] = "ByomApi_70";
}  // namespace

ByomController& ByomController::getInstance() {
    static ByomController controller;
    return controller;
}

ByomController::ByomController() {
    // Made first, so that the log outlives the controller at the end of the process.
    byomLog();
}

ByomController::~ByomController() {
    unInit();
}

void ByomController::setDelegate(ByomControllerOperator* newDelegate) {
    std::lock_guard guard(lock_);
    delegate = newDelegate;
}

void ByomController::init(const std::string& newIp) {
    std::unique_ptr<ByomThread> old;
    std::unique_ptr<ByomMonitor> oldMonitor;
    {
        std::lock_guard guard(lock_);
        ip = newIp;
        old = std::move(byomThread);
        // A second type left from an earlier session would run beside the new one.
        oldMonitor = std::move(byomMonitor);
        // While the old ones end, a fallback still reported belongs to no session.
        currentControlType = -1;
    }
    if (old) {
        old->stopCamera();
        old->stop();
        old.reset();
    }
    if (oldMonitor) {
        oldMonitor->requestCamera(true, false);
        oldMonitor->requestMicrophone(true, false);
        oldMonitor->stop();
        oldMonitor.reset();
    }
    std::lock_guard guard(lock_);
    currentControlType = 1;
    byomThread = std::make_unique<ByomThread>(ip, &ByomController::byomStateChangedCallback, this);
    byomThread->start();
}

void ByomController::init2(const std::string& newIp) {
    std::unique_ptr<ByomMonitor> old;
    {
        std::lock_guard guard(lock_);
        if (currentControlType != 1) return;  // the bridge was stopped or restarted meanwhile
        ip = newIp;
        old = std::move(byomMonitor);
    }
    if (old) {
        old->requestCamera(true, false);
        old->requestMicrophone(true, false);
        old->stop();
        old.reset();
    }
    std::lock_guard guard(lock_);
    if (currentControlType != 1) return;
    currentControlType = 2;
    byomMonitor = std::make_unique<ByomMonitor>(ip, NetworkPorts::current().byomControlSecond,
                                                &ByomController::byomStateChangedCallback, this);
    byomMonitor->start();
}

void ByomController::unInit() {
    std::int64_t type;
    {
        std::lock_guard guard(lock_);
        type = currentControlType;
    }
    // Both are ended whatever the type: a fallback may have started the second type meanwhile.
    if (type == 2) {
        unInitOldCon();
        unInitNewCon();
    } else {
        unInitNewCon();
        unInitOldCon();
    }
}

void ByomController::stopDevicesLocked() {
    if (currentControlType == 1 && byomThread) {
        byomThread->stopCamera();
        byomThread->stopMicphone();
    } else if (currentControlType == 2 && byomMonitor) {
        byomMonitor->requestCamera(true, false);
        byomMonitor->requestMicrophone(true, false);
    }
}

void ByomController::unInitNewCon() {
    std::unique_ptr<ByomThread> old;
    {
        std::lock_guard guard(lock_);
        stopDevicesLocked();
        old = std::move(byomThread);
        currentControlType = -1;
    }
    if (old) old->stop();
}

void ByomController::unInitOldCon() {
    std::unique_ptr<ByomMonitor> old;
    {
        std::lock_guard guard(lock_);
        stopDevicesLocked();
        old = std::move(byomMonitor);
        currentControlType = -1;
    }
    if (old) old->stop();
}

void ByomController::releaseNewCon() {
    BYOM_LOG_DEBUG(kTag, "--enter releaseNewCon--");
    std::unique_ptr<ByomThread> old;
    {
        std::lock_guard guard(lock_);
        // Only a first type that has ended is let go: one that runs belongs to a newer session.
        if (!byomThread || byomThread->running()) return;
        stopDevicesLocked();
        old = std::move(byomThread);
    }
    old->stop();
}

std::int64_t ByomController::getControlType() const {
    std::lock_guard guard(lock_);
    return currentControlType;
}

void ByomController::startCamera(std::int32_t width, std::int32_t height, std::int32_t fps) {
    BYOM_LOG_DEBUG(kTag, "startCamera.");
    std::lock_guard guard(lock_);
    if (currentControlType == 1 && byomThread) {
        byomThread->startCamera(width, height, fps);
    } else if (currentControlType == 2 && byomMonitor) {
        byomMonitor->requestCamera(true, true);
    }
}

void ByomController::startMicphone(std::int32_t sampleRate, std::int32_t channels) {
    BYOM_LOG_DEBUG(kTag, "startMicphone.");
    std::lock_guard guard(lock_);
    if (currentControlType == 1 && byomThread) {
        byomThread->startMicphone(sampleRate, channels);
    } else if (currentControlType == 2 && byomMonitor) {
        byomMonitor->requestMicrophone(true, true);
    }
}

void ByomController::stopCamera() {
    BYOM_LOG_DEBUG(kTag, "stopCamera.");
    std::lock_guard guard(lock_);
    if (currentControlType == 1 && byomThread) {
        byomThread->stopCamera();
    } else if (currentControlType == 2 && byomMonitor) {
        byomMonitor->requestCamera(true, false);
    }
}

void ByomController::stopMicphone() {
    BYOM_LOG_DEBUG(kTag, "stopMicphone.");
    std::lock_guard guard(lock_);
    if (currentControlType == 1 && byomThread) {
        byomThread->stopMicphone();
    } else if (currentControlType == 2 && byomMonitor) {
        byomMonitor->requestMicrophone(true, false);
    }
}

void ByomController::quitByom() {
    BYOM_LOG_DEBUG(kTag, "quitByom.");
    std::lock_guard guard(lock_);
    if (currentControlType == 1 && byomThread) byomThread->quitByom();
}

bool ByomController::getIsCameraRunning() const {
    std::lock_guard guard(lock_);
    if (currentControlType == 1 && byomThread) return byomThread->cameraRunning();
    if (currentControlType == 2 && byomMonitor) return byomMonitor->isCameraRunning();
    return false;
}

bool ByomController::getIsMicPhoneRuning() const {
    std::lock_guard guard(lock_);
    if (currentControlType == 1 && byomThread) return byomThread->micRunning();
    if (currentControlType == 2 && byomMonitor) return byomMonitor->isMicrophoneRunning();
    return false;
}

void ByomController::byomStateChangedCallback(ByomStatus status, void* user) {
    auto* self = static_cast<ByomController*>(user);
    if (status.connected <= 0 && status.event == 1) {
        BYOM_LOG_WARN(kTag, "~~~controlType1 connect err, retry controlType2~~~");
        std::string address;
        {
            std::lock_guard guard(self->lock_);
            address = self->ip;
        }
        self->init2(address);
    } else if (status.event == 2) {
        self->releaseNewCon();
    }
    std::lock_guard guard(self->lock_);
    if (self->delegate)
        self->delegate->byomStateChangedAction({0, status.allowed, status.cameraAvailable, 0});
}

}  // namespace kavora
