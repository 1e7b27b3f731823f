#include "session/ConnectSucceedViewController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QWindow>

#include "core/AppNotifications.h"
#include "core/Device.h"
#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalSockets.h"
#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "preview/HostPreviewWindowController.h"
#include "preview/PreviewNotifications.h"
#include "session/CastController.h"
#include "session/LinkQuality.h"
#include "session/SessionNotifications.h"
#include "update/AboutWindowController.h"
#include "widgets/GetPermissionWindowController.h"
#include "widgets/MasterControlWarnWindowController.h"
#include "widgets/ModifyDeviceNameWindowController.h"
#include "widgets/ScreenGeometry.h"
#include "widgets/SettingsMenu.h"
#include "widgets/WidgetNotifications.h"

namespace kavora {
namespace {

template <typename T>
std::unique_ptr<T> make(const SessionServices::Factory<T>& factory,
                        ConnectSucceedViewController& screen) {
    if (factory)
        if (std::unique_ptr<T> made = factory(screen)) return made;
    return std::make_unique<T>();
}

}  // namespace

ConnectSucceedViewController::ConnectSucceedViewController(SessionServices services,
                                                           QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("ConnectSucceedViewController"));
    // The cast is built: without a factory the screen runs its own.
    castControl_ = services_.castControl ? make(services_.castControl, *this)
                                         : makeCastController(*this, services_.castDesktop);
    moderator_ = make(services_.moderator, *this);
    authorization_ = make(services_.authorization, *this);
    fileSharing_ = make(services_.fileSharing, *this);
    byom_ = services_.byom ? services_.byom : &BYOMManager::getInstance();
    for (QTimer* timer :
         {&interactionTipWindowTimer_, &resetStartPreviewFlagTimer_, &resetExitPreviewFlagTimer_})
        timer->setSingleShot(true);
    connect(&interactionTipWindowTimer_, &QTimer::timeout, this,
            [this] { moderator_->closeInteractionTipWindow(); });
    connect(&resetStartPreviewFlagTimer_, &QTimer::timeout, this,
            [this] { isStartPreviewFlag_ = false; });
    connect(&resetExitPreviewFlagTimer_, &QTimer::timeout, this,
            [this] { isExitPreviewFlag_ = false; });
    setFixedSize(kScreenWidth, kScreenHeight);
}

ConnectSucceedViewController::~ConnectSucceedViewController() {
    removeObservers();
    if (!ended_ && byom_) byom_->setDelegate(nullptr);
    masterControl_.reset();
    directCast_.reset();
    ping_.reset();
}

void ConnectSucceedViewController::viewDidLoad() {
    if (loaded_) return;
    loaded_ = true;
    const DevicePtr device = KavoraGlobal::getChoseDevice();
    host_ = device ? device->mHostIp() : QString();
    // The view is usually the window's content already when it loads. Widgets made inside a view
    // that shows stay hidden until shown one by one, so the view is hidden while its controls are
    // made and shown again afterwards, which shows every control that was not hidden on purpose.
    const bool shown = isVisible();
    if (shown) hide();
    connectSucceed_initViewLabel();
    connectSucceed_initValue();
    if (shown) show();
    connectSucceed_initListen();

    isSupportMasterControl_ =
        device && featureBit(device->mServer_features(), FeatureBit::kMasterControl);
    KavoraGlobal::setIsSupportMasterCon(isSupportMasterControl_);
    if (isSupportMasterControl_) {
        KavoraGlobal::setServerVersionCode(1);
        masterControl_ = std::make_unique<SessionControlChannel>(
            host_, static_cast<SessionControlOperator*>(this));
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
    if (QWidget* window = KavoraGlobal::getOnlyWindow()) {
        window->raise();
        window->activateWindow();
    }
}

void ConnectSucceedViewController::connectSucceed_initValue() {
    isSupportMasterControl_ = false;
    isIniativeDisconnect_ = true;
    isRsFirstTime_ =
        UserDefaults::standard().integerForKey(QString::fromLatin1(kRsAskFirstTime)) == 1;
    isSafeMode_ = false;
    KavoraGlobal::setIsSafeMode(false);
    KavoraGlobal::setSharedFilePath(QString());
    currentIsServerByomAlled_ = -1;
    currentIsServerCameraAvaliable_ = -1;
    byom_->setDelegate(this);
    byom_->startBYOM(host_);
    currentHardCodeState_ = -1;
}

void ConnectSucceedViewController::connectSucceed_initListen() {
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
    center.addObserver(QString::fromLatin1(kConfirmInviteCast), this,
                       [this](const Notification&) { moderator_->confirmInviteCast(); });
    center.addObserver(QString::fromLatin1(kCancelInviteCast), this,
                       [this](const Notification&) { moderator_->cancelInviteCast(); });
    center.addObserver(QString::fromLatin1(kSendClientInformation), this,
                       [this](const Notification&) {
                           if (masterControl_) masterControl_->sendClientInformation();
                       });
    center.addObserver(QString::fromLatin1(kChangeAspectAtCasting), this,
                       [this](const Notification&) { castControl_->changeAspectAtCasting(); });
    center.addObserver(QString::fromLatin1(kStopBeforeAppWillExit), this,
                       [this](const Notification&) { cast_disConnectOperator(); });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { windowDidShow(); });
}

void ConnectSucceedViewController::removeObservers() {
    NotificationCenter::defaultCenter().removeObserver(this);
    disconnect(qApp, &QGuiApplication::focusWindowChanged, this, nullptr);
}

void ConnectSucceedViewController::windowDidShow() {
    QWidget* window = KavoraGlobal::getOnlyWindow();
    QWindow* focused = QGuiApplication::focusWindow();
    if (!window || !focused || focused != window->windowHandle()) return;
    KVLogInfo("Window '{}' has become visible.", window->windowTitle());
    if (!isNeedEnterPreview_) return;
    isNeedEnterPreview_ = false;
    QTimer::singleShot(static_cast<int>(Timings::current().previewAfterKey), this, [this] {
        if (!ended_) castControl_->startIfpOperator();
    });
}

// Buttons.

void ConnectSucceedViewController::connectSucceed_disconnectButtonClickAction() {
    moderator_->closeRequestWindow();
    MasterControlWarnWindowController::sharedInteractionTipWindow()->close();
    cast_disConnectOperator();
}

bool ConnectSucceedViewController::isTipWindowVisible() const {
    return MasterControlWarnWindowController::sharedInteractionTipWindow()->isVisible();
}

bool ConnectSucceedViewController::isPreviewOpen() const {
    return KavoraGlobal::getIsHostPreview();
}

void ConnectSucceedViewController::connectSucceed_castButtonClickAction() {
    if (isTipWindowVisible()) return;
    if (!castControl_->screenRecordingJudgePack()) return;
    castControl_->createCastViewController();
    if (isPreviewOpen()) {
        creatWarnWindow(QStringLiteral("ForbidIFPWithCast"), QStringLiteral("ConfirmButton"),
                        QStringLiteral("forbid_ifpWithCast"));
        return;
    }
    if (KavoraGlobal::getServerVersionCode() == 0) {
        authorization_->v3_StartAuthPack(1);
        showRequestTip(QString::fromLatin1(kCastInitiativeRequest));
        return;
    }
    switch (KavoraGlobal::getCastMode()) {
        case 0:
            creatWarnWindow(QStringLiteral("Master_Forbid"), QStringLiteral("ConfirmButton"),
                            QStringLiteral("cast_forbid"));
            break;
        case 1:
            castControl_->castButtonClickOperator();
            break;
        case 2:
            sendSessionMessage(SessionMessages::requestCast(7));
            showRequestTip(QString::fromLatin1(kCastInitiativeRequest));
            break;
        case 4:
            moderator_->enterWaitingRoomStatePack();
            break;
        default:
            break;
    }
}

void ConnectSucceedViewController::connectSucceed_ifpButtonClickAction() {
    if (isTipWindowVisible()) return;
    if (isPreviewOpen()) {
        const std::int64_t rotation = KavoraGlobal::getServerRotation();
        HostPreviewWindowController* window = nullptr;
        if (rotation == 0 || rotation == 180) {
            window = hostPreviewWindowController_.get();
        } else if (rotation == 90 || rotation == 270) {
            window = verticalHostPreviewWindowController_.get();
        } else {
            KVLogInfo("get server rotation error!");
            return;
        }
        if (window && window->window()) {
            window->window()->raise();
            window->window()->activateWindow();
        }
        return;
    }
    if (KavoraGlobal::getServerVersionCode() == 0) {
        authorization_->v3_StartAuthPack(2);
        showRequestTip(QString::fromLatin1(kIfpInitiativeRequest));
        return;
    }
    if (currentHardCodeState_ == 0) {
        creatWarnWindow(QStringLiteral("IfpExitAbnormalTips"), QStringLiteral("ConfirmButton"),
                        QStringLiteral("IfpForbid_forbid_hardCode"));
        return;
    }
    const std::int64_t mirrorMode = KavoraGlobal::getMirrorMode();
    if (mirrorMode == 0) {
        creatWarnWindow(QStringLiteral("Master_Forbid"), QStringLiteral("ConfirmButton"),
                        QStringLiteral("cast_forbid"));
    } else if (mirrorMode == 1 || mirrorMode == 2 || (mirrorMode == 3 && isSafeMode_)) {
        castControl_->startIfpOperator();
    } else if (mirrorMode == 3) {
        sendSessionMessage(SessionMessages::requestCast(9));
        showRequestTip(QString::fromLatin1(kIfpInitiativeRequest));
    }
}

void ConnectSucceedViewController::byomBtnClickPack() {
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

// Tips.

void ConnectSucceedViewController::creatWarnWindow(const QString& textKey, const QString& buttonKey,
                                                   const QString& identifier) {
    moderator_->closeRequestWindow();
    MasterControlWarnWindowController::sharedInteractionTipWindow()->creatWarnWindow(
        localizedString(textKey), localizedString(buttonKey), identifier);
}

void ConnectSucceedViewController::showRequestTip(const QString& identifier) {
    creatWarnWindow(QStringLiteral("Master_Request"), QStringLiteral("CancelButton"), identifier);
    stopInteractionTipWindowTimer();
    interactionTipWindowTimer_.start(static_cast<int>(Timings::current().interactionTipTimeout));
}

void ConnectSucceedViewController::stopInteractionTipWindowTimer() {
    interactionTipWindowTimer_.stop();
}

// The gear menu.

void ConnectSucceedViewController::connectView_buttonExpand_mouseDownOperator(const QMouseEvent&) {
    if (setButtonMenu_) setButtonMenu_->deleteLater();
    setButtonMenu_ =
        SettingsMenu::build({[this] { aboutMenuItemAction(); }, [this] { nameMenuItemAction(); },
                             [this] { logMenuItemAction(); }},
                            this);
    SettingsMenu::popUp(setButtonMenu_, this);
}

void ConnectSucceedViewController::aboutMenuItemAction() {
    if (services_.showAbout) {
        services_.showAbout();
    } else {
        AboutWindowController::sharedInteractionTipWindow().showWindow();
    }
}

void ConnectSucceedViewController::nameMenuItemAction() {
    ModifyDeviceNameWindowController::sharedInteractionTipWindow()->showForDeviceNameItem();
}

void ConnectSucceedViewController::logMenuItemAction() {
    fileSharing_->collectReceiverLog();
}

// The camera bridge.

void ConnectSucceedViewController::byomStatusChangedEvent(const ByomStatus* status) {
    if (!status || ended_) return;
    KVLogInfo("---------------byom status changed: allowd:{}, cameraAvalibale:{}", status->allowed,
              status->cameraAvailable);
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
    if (status->allowed != currentIsServerByomAlled_) {
        currentIsServerByomAlled_ = status->allowed;
        if (status->allowed == 0) {
            byom_->teardownCam();
            setCameraButtons(QStringLiteral("ic_camera_close"), byomBtn_->isEnabled());
            byom_->closeBYOM(true, true);
            byom_->quitBYOM();
            KavoraGlobal::setByomState(0);
            byom_->startBYOM(host_);
        }
    }
}

void ConnectSucceedViewController::stopBYOMPack() {
    byom_->teardownCam();
    byom_->stopBYOM();
}

// Preview windows.

void ConnectSucceedViewController::closePreviewWindows() {
    if (hostPreviewWindowController_) hostPreviewWindowController_->close();
    if (verticalHostPreviewWindowController_) verticalHostPreviewWindowController_->close();
}

void ConnectSucceedViewController::ifpWindowWillClose() {
    hostPreviewWindowController_.reset();
    verticalHostPreviewWindowController_.reset();
    isExitPreviewFlag_ = true;
    resetExitPreviewFlagTimer_.start(3000);
    KavoraGlobal::setIsHostPreview(false);
}

void ConnectSucceedViewController::setStartPreviewFlag() {
    isStartPreviewFlag_ = true;
    resetStartPreviewFlagTimer_.start(3000);
}

// The disconnect.

void ConnectSucceedViewController::cast_disConnectOperator() {
    if (ended_ || !loaded_) return;
    KavoraGlobal::setIsConnecting(false);
    if (QWidget* window = KavoraGlobal::getOnlyWindow()) {
        window->raise();
        window->activateWindow();
    }
    moderator_->closeRequestWindow();
    MasterControlWarnWindowController::sharedInteractionTipWindow()->close();
    GetPermissionWindowController::sharedGetPermissionWindow()->close();
    moderator_->stopRequestInteractionTipWindowTimer();
    if (ping_) ping_->stopPing();
    stopInteractionTipWindowTimer();
    if (directCast_) directCast_->directCastStopTimer();
    isSupportMasterControl_ = false;
    KavoraGlobal::setIsSupportMasterCon(false);
    if (isIniativeDisconnect_ && masterControl_)
        masterControl_->sendMessage(SessionMessages::disconnect());
    if (castControl_->isMirroring()) KVLogInfo("enter cast_disConnectOperator to stop mirror....");
    castControl_->stopForDisconnect();
    KavoraGlobal::setIsRecasting(false);
    fileSharing_->closeLogWindowIfVisible();
    KavoraGlobal::setIsWaitingRoomState(false);
    connectSucced_disconnect();
}

void ConnectSucceedViewController::connectSucced_disconnect() {
    if (ended_ || !loaded_) return;
    ended_ = true;
    closePreviewWindows();
    moderator_->closeRequestWindow();
    MasterControlWarnWindowController::sharedInteractionTipWindow()->close();
    KVLogInfo("<connectSucced_disconnect> masterConWarnWindow close!");
    if (ping_) ping_->stopPing();
    if (KavoraGlobal::getServerVersionCode() == 1 && masterControl_)
        masterControl_->MasterConStopTimer();
    KavoraGlobal::setIgnoreWindowMouseEvent(false);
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
    interactionTipWindowTimer_.stop();
    resetStartPreviewFlagTimer_.stop();
    resetExitPreviewFlagTimer_.stop();
    hostPreviewWindowController_.reset();
    verticalHostPreviewWindowController_.reset();
    KavoraGlobal::setIsHostPreview(false);
    KavoraGlobal::resetSessionValues();

    if (delegate_) delegate_->disConnectOperator();
}

}  // namespace kavora
