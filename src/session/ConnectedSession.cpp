#include "session/ConnectedSession.h"

#include "core/AppNotifications.h"
#include "core/Device.h"
#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalSockets.h"
#include "core/Logger.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "platform/AsyncSocket.h"
#include "platform/NotificationCenter.h"
#include "platform/SleepSource.h"
#include "platform/UserDefaults.h"
#include "preview/PreviewNotifications.h"
#include "session/ConnectSucceedCastScreen.h"
#include "session/LinkQuality.h"
#include "session/ModeratorPolicy.h"
#include "session/NullSessionParts.h"
#include "session/SessionAuthorization.h"
#include "session/SessionControlMessages.h"
#include "session/SessionFileSharing.h"
#include "session/SessionModerator.h"
#include "session/SessionView.h"
#include "widgets/WidgetNotifications.h"

namespace kavora {
namespace {

template <typename T>
std::unique_ptr<T> madeBy(const SessionServices::Factory<T>& factory, ConnectedSession& session) {
    // Null comes back both for an empty factory and for one that returns null, so the caller's
    // single check covers both before it picks a default.
    return factory ? factory(session) : nullptr;
}

}  // namespace

ConnectedSession::ConnectedSession(SessionView& view, SessionServices services, QObject* parent)
    : QObject(parent), view_(view), services_(std::move(services)) {
    castControl_ = madeBy(services_.castControl, *this);
    if (!castControl_) castControl_ = makeCastController(*this, services_.castDesktop);
    moderator_ = madeBy(services_.moderator, *this);
    if (!moderator_) moderator_ = std::make_unique<SessionModerator>(*this);
    authorization_ = madeBy(services_.authorization, *this);
    if (!authorization_) authorization_ = std::make_unique<SessionAuthorization>(*this);
    fileSharing_ = madeBy(services_.fileSharing, *this);
    if (!fileSharing_) fileSharing_ = std::make_unique<SessionFileSharing>(*this);
    byom_ = services_.byom ? services_.byom : &BYOMManager::getInstance();
    for (QTimer* timer :
         {&interactionTipWindowTimer_, &resetStartPreviewFlagTimer_, &resetExitPreviewFlagTimer_}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);  // the limits hold to the millisecond
    }
    connect(&interactionTipWindowTimer_, &QTimer::timeout, this,
            [this] { moderator_->closeInteractionTipWindow(); });
    connect(&resetStartPreviewFlagTimer_, &QTimer::timeout, this,
            [this] { isStartPreviewFlag_ = false; });
    connect(&resetExitPreviewFlagTimer_, &QTimer::timeout, this,
            [this] { isExitPreviewFlag_ = false; });
}

ConnectedSession::~ConnectedSession() {
    removeObservers();
    if (!ended_ && byom_) byom_->setDelegate(nullptr);
    masterControl_.reset();
    directCast_.reset();
    ping_.reset();
    // The socket outlives the session: it must not call a reader that is gone.
    const KavoraGlobal::SocketPtr command = KavoraGlobal::getCommandSocket();
    if (command && command->delegate() == &commandSocketReader_) command->setDelegate(nullptr);
}

void ConnectedSession::start() {
    if (started_) return;
    started_ = true;
    const DevicePtr device = KavoraGlobal::getChoseDevice();
    // Without a chosen device the host stays empty and the session-control channel is not made.
    // The host must be set before connectSucceed_initValue, which passes it to the camera bridge.
    host_ = device ? device->mHostIp() : QString();
    connectSucceed_initValue();
    connectSucceed_initListen();

    // Read after connectSucceed_initValue, which sets the flag to false.
    isSupportMasterControl_ =
        device && featureBit(device->mServer_features(), FeatureBit::kMasterControl);
    KavoraGlobal::setIsSupportMasterCon(isSupportMasterControl_);
    if (isSupportMasterControl_) {
        // The version code picks the route of the Cast and preview buttons: with 0 they go through
        // the authorization session, otherwise through the cast and mirror modes.
        KavoraGlobal::setServerVersionCode(1);
        masterControl_ = std::make_unique<SessionControlChannel>(
            host_, static_cast<SessionControlOperator*>(this));
        // Opened only once the member is set, so a callback during the opening already finds the
        // channel.
        masterControl_->open();
    } else {
        KavoraGlobal::setServerVersionCode(0);
    }
    if (!KavoraGlobal::getIsWindowReceiver() && KavoraGlobal::getTelmAtvVersion() == 0) {
        directCast_ =
            std::make_unique<DirectCastChannel>(host_, static_cast<DirectCastOperator*>(this));
        directCast_->open();
    }
    ping_ = std::make_unique<LinkQuality>(
        KavoraGlobal::getPingQueue(), [this](const QString& image) { setSignalImage(image); },
        services_.makePingClient);
    ping_->pingTV(host_);
    fileSharing_->startFileServer();
    KavoraGlobal::setIsWaitingRoomState(false);
    view_.bringWindowToFront();
}

void ConnectedSession::connectSucceed_initValue() {
    isSupportMasterControl_ = false;
    isInviteCast_ = false;
    // Starts true, so the teardown sends the disconnect message unless the flag has been cleared
    // by then.
    isIniativeDisconnect_ = true;
    isRsFirstTime_ =
        UserDefaults::standard().integerForKey(QString::fromLatin1(kRsAskFirstTime)) == 1;
    isSafeMode_ = false;
    KavoraGlobal::setIsSafeMode(false);
    KavoraGlobal::setSharedFilePath(QString());
    // -1 stands for no status yet, so a first status of 0 or 1 counts as a change and a first -1
    // does not. Both values are set before the delegate, since a status arriving during startBYOM
    // would otherwise be overwritten.
    currentIsServerByomAlled_ = -1;
    currentIsServerCameraAvaliable_ = -1;
    byom_->setDelegate(this);
    byom_->startBYOM(host_);
    // Only 0 blocks the preview button, so -1 lets it through until a state is known.
    currentHardCodeState_ = -1;
}

void ConnectedSession::connectSucceed_initListen() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const auto& [name, identifier] :
         {std::pair{kIniativeCancelRequestCast, kCastInitiativeRequest},
          {kIniativeCancelFullScreen, kCastInitiativeFullScreen},
          {kIniativeCancelRequestIfp, kIfpInitiativeRequest},
          {kIniativeCancelRequestFilrEdore, kFilrEdoreInitiativeRequest}}) {
        const QString id = QString::fromLatin1(identifier);
        center.addObserver(QString::fromLatin1(name), this, [this, id](const Notification&) {
            moderator_->iniativeCancelRequest(id);
        });
    }
    center.addObserver(QString::fromLatin1(kIfpWindowWillClose), this,
                       [this](const Notification&) { ifpWindowWillClose(); });
    // The request window posts these only for an invitation; the answer goes out first.
    center.addObserver(QString::fromLatin1(kConfirmInviteCast), this, [this](const Notification&) {
        sendSessionMessage(SessionMessages::replyCastInvite(1));
        moderator_->confirmInviteCast();
    });
    center.addObserver(QString::fromLatin1(kCancelInviteCast), this, [this](const Notification&) {
        sendSessionMessage(SessionMessages::replyCastInvite(0));
        moderator_->cancelInviteCast();
    });
    center.addObserver(QString::fromLatin1(kSendClientInformation), this,
                       [this](const Notification&) {
                           if (masterControl_) masterControl_->sendClientInformation();
                       });
    center.addObserver(QString::fromLatin1(kChangeAspectAtCasting), this,
                       [this](const Notification&) { castControl_->changeAspectAtCasting(); });
    center.addObserver(QString::fromLatin1(kStopBeforeAppWillExit), this,
                       [this](const Notification&) { cast_disConnectOperator(); });
    // A running cast stops before the machine sleeps; the session stays.
    center.addObserver(QString::fromLatin1(kSystemWillSleep), this, [this](const Notification& n) {
        KVSysLog("receiveSleepNote: {}", n.name);
        castControl_->cast_stopCastOperator();
    });
    center.addObserver(QString::fromLatin1(kSystemDidWake), this,
                       [](const Notification& n) { KVSysLog("receiveWakeNote: {}", n.name); });
}

void ConnectedSession::removeObservers() {
    // Removes everything registered under this object at once; an observer added above needs no
    // removal code of its own.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void ConnectedSession::windowDidShow() {
    if (ended_ || !isNeedEnterPreview_) return;
    // Cleared before the delay, so a second focus change during it does not schedule a second
    // preview.
    isNeedEnterPreview_ = false;
    QTimer::singleShot(static_cast<int>(Timings::current().previewAfterKey), this, [this] {
        // Checked again because the session can end during the delay. If the session is destroyed
        // instead, the timer is dropped along with its context object.
        if (!ended_) castControl_->startIfpOperator();
    });
}

// The screen and the casting screen.

void ConnectedSession::setSignalImage(const QString& imageName) {
    view_.setSignalImage(imageName);
    castControl_->setCastScreenSignalImage(imageName);
}

void ConnectedSession::setCameraButtons(const QString& imageName, bool enabled) {
    view_.setCameraButtons(imageName, enabled);
    if (castControl_->hasCastViewController())
        castControl_->setCastScreenCameraButton(imageName, enabled);
}

void ConnectedSession::showReceiverName(const QString& name) {
    view_.showReceiverName(name);
    castControl_->setCastScreenDeviceName(name);
}

// Buttons.

void ConnectedSession::connectSucceed_disconnectButtonClickAction() {
    isInviteCast_ = false;
    // cast_disConnectOperator closes these too, but it returns early before a start or after the
    // end; closing them here covers those cases.
    moderator_->closeRequestWindow();
    view_.closeTipWindow();
    cast_disConnectOperator();
}

bool ConnectedSession::isPreviewOpen() const {
    return KavoraGlobal::getIsHostPreview();
}

ModeratorSnapshot ConnectedSession::moderatorSnapshot() const {
    ModeratorSnapshot s;
    s.tipVisible = view_.isTipWindowVisible();
    s.sessionControl = KavoraGlobal::getServerVersionCode() != 0;
    s.previewOpen = isPreviewOpen();
    s.filePickerVisible = fileSharing_->isFilePickerVisible();
    s.safeMode = isSafeMode_;
    s.castMode = KavoraGlobal::getCastMode();
    s.mirrorMode = KavoraGlobal::getMirrorMode();
    s.castState = KavoraGlobal::getCastState();
    s.hardCodeState = currentHardCodeState_;
    return s;
}

void ConnectedSession::carryOut(const ModeratorDecision& decision,
                                const std::function<void()>& start) {
    using Action = ModeratorDecision::Action;
    const ModeratorRequestInfo& info = requestInfo(decision.request);
    switch (decision.action) {
        case Action::Nothing:
        case Action::ExitFullScreen:
        case Action::FrontPreview:
            break;
        case Action::Start:
            start();
            break;
        case Action::Request:
            sendSessionMessage(SessionMessages::requestCast(info.requestCast));
            showRequestTip(QString::fromLatin1(info.identifier));
            break;
        case Action::Authorize:
            authorization_->v3_StartAuthPack(info.authorizationKind);
            showRequestTip(QString::fromLatin1(info.identifier));
            break;
        case Action::Tip:
            creatWarnWindow(decision.tip.text, decision.tip.button, decision.tip.identifier);
            break;
        case Action::EnterWaitingRoom:
            moderator_->enterWaitingRoomStatePack();
            break;
    }
}

void ConnectedSession::connectSucceed_castButtonClickAction() {
    if (ended_ || view_.isTipWindowVisible()) return;
    if (!castControl_->screenRecordingJudgePack()) return;
    castControl_->createCastViewController();
    carryOut(ModeratorPolicy::castButton(moderatorSnapshot()),
             [this] { castControl_->castButtonClickOperator(); });
}

void ConnectedSession::connectSucceed_ifpButtonClickAction() {
    if (ended_) return;
    const ModeratorDecision decision = ModeratorPolicy::previewButton(moderatorSnapshot());
    if (decision.action == ModeratorDecision::Action::FrontPreview) {
        previewWindows_.bringToFront(KavoraGlobal::getServerRotation(), true,
                                     "get server rotation error!");
        return;
    }
    carryOut(decision, [this] { castControl_->startIfpOperator(); });
}

void ConnectedSession::filrEdoreButtonClickPack() {
    if (ended_) return;
    carryOut(ModeratorPolicy::fileShare(moderatorSnapshot()),
             [this] { fileSharing_->shareFileItemsPack(); });
}

// Tips.

void ConnectedSession::creatWarnWindow(const QString& textKey, const QString& buttonKey,
                                       const QString& identifier) {
    moderator_->closeRequestWindow();
    view_.showTip(textKey, buttonKey, identifier);
}

void ConnectedSession::showRequestTip(const QString& identifier) {
    creatWarnWindow(QStringLiteral("Master_Request"), QStringLiteral("CancelButton"), identifier);
    stopInteractionTipWindowTimer();
    // All request tips share this one timer, so a new request gets the full time limit and not
    // what was left of the previous one.
    interactionTipWindowTimer_.start(static_cast<int>(Timings::current().interactionTipTimeout));
}

void ConnectedSession::stopInteractionTipWindowTimer() {
    interactionTipWindowTimer_.stop();
}

// The camera bridge.

void ConnectedSession::byomBtnClickPack() {
    // The click is a toggle on what the bridge reports, not on the button's image. The global
    // state becomes 0 for off and 1 for on; byomStatusChangedEvent adds -1 for a camera that
    // cannot be used.
    if (byom_->isBYOMCameraRuning()) {
        byom_->teardownCam();
        setCameraButtons(QStringLiteral("ic_camera_close"), true);
        byom_->closeBYOM(true, true);
        byom_->quitBYOM();
        KavoraGlobal::setByomState(0);
    } else {
        byom_->setupCam();
        setCameraButtons(QStringLiteral("ic_camera_open"), true);
        byom_->openBYOM(true, true);
        KavoraGlobal::setByomState(1);
    }
}

void ConnectedSession::byomStatusChangedEvent(const ByomStatus* status) {
    // The delegate is cleared in the teardown, but only some steps after ended_ is set, so a
    // status sent while the bridge closes is dropped here.
    if (!status || ended_) return;
    KVLogInfo("---------------byom status changed: allowd:{}, cameraAvalibale:{}", status->allowed,
              status->cameraAvailable);
    // Only a change is acted on. A repeated status of 1 must not reset the button to its closed
    // image while the camera is running.
    if (status->cameraAvailable != currentIsServerCameraAvaliable_) {
        currentIsServerCameraAvaliable_ = status->cameraAvailable;
        if (status->cameraAvailable == -1 || status->cameraAvailable == 0) {
            setCameraButtons(QStringLiteral("ic_camera_disable"), false);
            KavoraGlobal::setByomState(-1);
            if (byom_->isBYOMCameraRuning()) {
                byom_->closeBYOM(true, false);
                byom_->quitBYOM();
            }
        } else if (status->cameraAvailable == 1) {
            setCameraButtons(QStringLiteral("ic_camera_close"), true);
            KavoraGlobal::setByomState(0);
        }
    }
    // Independent of the camera check above, so one status can run both blocks. A change to a
    // value other than 0 is only recorded.
    if (status->allowed != currentIsServerByomAlled_) {
        currentIsServerByomAlled_ = status->allowed;
        if (status->allowed == 0) {
            byom_->teardownCam();
            // The button keeps its enabled state because the block above may just have disabled
            // it. If both values turn 0 in one status, the image ends as ic_camera_close but the
            // button stays disabled.
            setCameraButtons(QStringLiteral("ic_camera_close"), view_.isCameraButtonEnabled());
            byom_->closeBYOM(true, true);
            byom_->quitBYOM();
            KavoraGlobal::setByomState(0);
            // Withdrawn permission does not end the session, so the bridge is started again for
            // the same host.
            byom_->startBYOM(host_);
        }
    }
}

void ConnectedSession::stopBYOMPack() {
    byom_->teardownCam();
    byom_->stopBYOM();
}

// The receiver-screen windows.

void ConnectedSession::ifpWindowWillClose() {
    previewWindows_.releaseAll();
    isExitPreviewFlag_ = true;
    // Starting a running timer restarts it: if a second close comes 2 s after the first, the flag
    // stays set until 5 s after the first.
    resetExitPreviewFlagTimer_.start(3000);
    KavoraGlobal::setIsHostPreview(false);
}

void ConnectedSession::setStartPreviewFlag() {
    isStartPreviewFlag_ = true;
    // Restarts like the exit guard, so the 3 s count from the latest call.
    resetStartPreviewFlagTimer_.start(3000);
}

// The teardown.

void ConnectedSession::cast_disConnectOperator() {
    if (ended_ || !started_) return;
    KavoraGlobal::setIsConnecting(false);
    view_.bringWindowToFront();
    moderator_->closeRequestWindow();
    view_.closeTipWindow();
    view_.closePermissionWindow();
    moderator_->stopRequestInteractionTipWindowTimer();
    if (ping_) ping_->stopPing();
    stopInteractionTipWindowTimer();
    if (directCast_) directCast_->directCastStopTimer();
    isSupportMasterControl_ = false;
    KavoraGlobal::setIsSupportMasterCon(false);
    // Has to go out before connectSucced_disconnect stops the channel and closes its sockets. The
    // test is on the channel itself, since the support flag has just been cleared.
    if (isIniativeDisconnect_ && masterControl_)
        masterControl_->sendMessage(SessionMessages::disconnect());
    if (castControl_->isMirroring()) KVLogInfo("enter cast_disConnectOperator to stop mirror....");
    // Called whether or not a cast is running; the check above it only decides about the log line.
    castControl_->stopForDisconnect();
    KavoraGlobal::setIsRecasting(false);
    fileSharing_->closeLogWindowIfVisible();
    KavoraGlobal::setIsWaitingRoomState(false);
    connectSucced_disconnect();
}

void ConnectedSession::connectSucced_disconnect() {
    if (ended_ || !started_) return;
    ended_ = true;
    closePreviewWindows();
    moderator_->closeRequestWindow();
    view_.closeTipWindow();
    KVLogInfo("<connectSucced_disconnect> masterConWarnWindow close!");
    if (ping_) ping_->stopPing();
    if (KavoraGlobal::getServerVersionCode() == 1 && masterControl_)
        masterControl_->MasterConStopTimer();
    view_.releaseWindowMouse();
    fileSharing_->closeFilePanelIfVisible();
    byom_->closeBYOM(true, true);
    byom_->quitBYOM();
    byom_->setDelegate(nullptr);
    QTimer::singleShot(static_cast<int>(Timings::current().byomStopDelay), this,
                       [this] { stopBYOMPack(); });

    // Nothing of this session may reach the screen any more: its channels and timers stop, its
    // observers go, and the channel sockets close once "disconnect" has gone out.
    if (masterControl_) masterControl_->stop();
    if (directCast_) directCast_->stop();
    KavoraGlobal::closeChannelSockets();
    removeObservers();
    authorization_->endAuthorization();
    interactionTipWindowTimer_.stop();
    resetStartPreviewFlagTimer_.stop();
    resetExitPreviewFlagTimer_.stop();
    previewWindows_.releaseAll();
    KavoraGlobal::setIsHostPreview(false);
    KavoraGlobal::resetSessionValues();

    if (delegate_) delegate_->disConnectOperator();
}

}  // namespace kavora
