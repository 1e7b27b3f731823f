#include "mirroring/RemoteController.h"

#include "core/InputLimits.h"
#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalSockets.h"
#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "core/VirtualDisplayRect.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace kavora {

RemoteController::RemoteController(DevicePtr device, Environment env)
    : mDevice_(std::move(device)), env_(std::move(env)) {
    // Filled in here so that the translator's rectangle callback can call it without a check.
    if (!env_.virtualDisplayRect)
        env_.virtualDisplayRect = [] { return KavoraGlobal::getVirtualDisplayRect(); };
    isFirstTime_ =
        UserDefaults::standard().integerForKey(QString::fromLatin1(kAxAskFirstTime)) == 1;
    // The cast source is sampled once; a later change of it does not reach this controller.
    isCastSourceExtendDisplay_ = KavoraGlobal::getCastSourceType() == 1;
}

RemoteController::~RemoteController() {
    stopController();
}

void RemoteController::startController() {
    if (remoteSocket_ || !mDevice_) return;
    remoteSocket_ = std::make_unique<AsyncSocket>(static_cast<AsyncSocketDelegate*>(this));
    remoteSocket_->setOptions(KavoraGlobal::receiverSocketOptions(
        "remote-control", InputLimits::current().remoteControlUnreadBytes));
    if (!remoteSocket_->connectToHost(mDevice_->mHostIp(), NetworkPorts::current().remoteControl,
                                      int(Timings::current().remoteControlConnectTimeout))) {
        KVLogInfo("remote control: cannot connect to {}", mDevice_->mHostIp());
        return;
    }
    remoteSocket_->readData(AsyncSocket::kNoTimeout, 0);
}

void RemoteController::stopController() {
    releaseHeldInput();
    if (!remoteSocket_) return;
    remoteSocket_->setDelegate(nullptr);
    remoteSocket_->disconnect();
    remoteSocket_.reset();
}

bool RemoteController::isConnected() const {
    return remoteSocket_ && remoteSocket_->isConnected();
}

void RemoteController::releaseHeldInput() {
    if (translator_) translator_->releaseAll();
}

void RemoteController::socketDidDisconnect(AsyncSocket*, const std::optional<SocketError>& error) {
    KVLogInfo("remote control connection ended{}",
              error ? QStringLiteral(": %1").arg(error->message) : QString());
    releaseHeldInput();
}

void RemoteController::socketDidConnectToHost(AsyncSocket*, const QString& host, quint16 port) {
    KVLogInfo("remote control connected {}:{}", host, port);
}

void RemoteController::socketDidReadData(AsyncSocket* sock, const QByteArray& data, long) {
    receiveData(data);
    // receiveData can call the session's consent windows, which may stop this controller.
    // Comparing the pointers does not touch the socket, and no read is asked of one that is no
    // longer held.
    if (sock == remoteSocket_.get()) sock->readData(AsyncSocket::kNoTimeout, 0);
}

RemoteInputTranslator* RemoteController::translator() {
    // Set before the attempt, so a desktop without an injector is asked once and every later call
    // returns null.
    if (!injectorTried_) {
        injectorTried_ = true;
        if (env_.makeInjector) injector_ = env_.makeInjector();
        if (!injector_) return nullptr;
        RemoteInputTranslator::Environment env;
        // The extended display's rectangle while it is cast; empty when the main screen is (also
        // when the extended display could not be made and the cast fell back to the main screen).
        env.extendedDisplayRect = [this] {
            return isCastSourceExtendDisplay_ ? env_.virtualDisplayRect() : QRect();
        };
        env.monotonicMs = env_.monotonicMs;
        env.toggleKeyboardViewer = [] {
            NotificationCenter::defaultCenter().post(QString::fromLatin1(kToggleKeyboardViewer));
        };
        env.scrollsBlocked = [] { return KavoraGlobal::getIsPPTSlideShow(); };
        translator_ = std::make_unique<RemoteInputTranslator>(*injector_, std::move(env));
    }
    return translator_.get();
}

bool RemoteController::mayInject() {
    // Consent is tested first, so no injector is made before the user agrees. A true result also
    // means that translator_ is not null, which receiveData relies on.
    return env_.hasConsent && env_.hasConsent() && translator();
}

QPointF RemoteController::truePoint() const {
    return translator_ ? translator_->truePoint() : QPointF(0, 0);
}

void RemoteController::receiveData(const QByteArray& bytes) {
    mReceiveData_.append(bytes);
    const bool inject = mayInject();
    if (!inject && !droppedWithoutConsentLogged_ && mReceiveData_.size() >= 16) {
        droppedWithoutConsentLogged_ = true;
        if (!env_.hasConsent || !env_.hasConsent())
            KVLogInfo(
                "remote control is not allowed yet: the user has not agreed to it; "
                "records are dropped");
        else
            KVLogInfo(
                "remote control is not possible on this desktop (no input injection): "
                "records are dropped");
    }
    qsizetype at = 0;
    while (mReceiveData_.size() - at >= RemoteControlEvent::kSize) {
        const RemoteControlEvent event =
            RemoteControlEvent::fromBytes(mReceiveData_.constData() + at);
        at += RemoteControlEvent::kSize;
        if (KavoraGlobal::getIsPauseCast() || !inject) {
            if (translator_) translator_->skipEvent();  // breaks pairing with what follows
        } else {
            translator_->handleEvent(event);
        }
    }
    mReceiveData_.remove(0, at);
    permissionCheck();
}

void RemoteController::permissionCheck() {
    if (mayInject()) return;
    // The stored flag is cleared before the question is asked, so later controllers do not ask
    // again. With permission still refused, the first read asks, the second shows the permission
    // window and the third does nothing.
    if (isFirstTime_) {
        UserDefaults::standard().setInteger(QString::fromLatin1(kAxAskFirstTime), 0);
        isFirstTime_ = false;
        if (env_.askForConsent) env_.askForConsent();
    } else if (!hasAskedPermission_) {
        hasAskedPermission_ = true;
        if (env_.showPermissionWindow) env_.showPermissionWindow();
    }
}

}  // namespace kavora
