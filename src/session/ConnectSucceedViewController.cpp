#include "session/ConnectSucceedViewController.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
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
#include "session/LinkQuality.h"
#include "session/SessionIcons.h"
#include "session/SessionNotifications.h"
#include "update/AboutWindowController.h"
#include "widgets/FlatButton.h"
#include "widgets/GetPermissionWindowController.h"
#include "widgets/MasterControlWarnWindowController.h"
#include "widgets/ModifyDeviceNameWindowController.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/SettingsMenu.h"
#include "widgets/WidgetNotifications.h"
#include "widgets/WidgetStyle.h"

namespace kavora {
namespace {

QString text(const char* key) {
    return localizedString(QString::fromLatin1(key));
}

template <typename T>
std::unique_ptr<T> make(const SessionServices::Factory<T>& factory,
                        ConnectSucceedViewController& screen) {
    if (factory)
        if (std::unique_ptr<T> made = factory(screen)) return made;
    return std::make_unique<T>();
}

QPushButton* imageButton(QWidget* parent, const QString& name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setIconSize(QSize(28, 28));
    return button;
}

}  // namespace

ConnectSucceedViewController::ConnectSucceedViewController(SessionServices services,
                                                           QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("ConnectSucceedViewController"));
    castControl_ = make(services_.castControl, *this);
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
    setFixedSize(kViewWidth, kViewHeight);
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
    connectSucceed_initViewLabel();
    connectSucceed_initValue();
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
    ping_ = std::make_unique<LinkQuality>(KavoraGlobal::getPingQueue(),
                                          [this](const QString& image) { setSignalImage(image); });
    ping_->pingTV(host_);
    fileSharing_->startFileServer();
    KavoraGlobal::setIsWaitingRoomState(false);
    if (QWidget* window = KavoraGlobal::getOnlyWindow()) {
        window->raise();
        window->activateWindow();
    }
}

void ConnectSucceedViewController::placeFromBottom(QWidget* widget, int x, int y, int width,
                                                   int height) {
    const int parentHeight = widget->parentWidget() ? widget->parentWidget()->height() : height;
    widget->setGeometry(x, parentHeight - y - height, width, height);
}

void ConnectSucceedViewController::connectSucceed_initViewLabel() {
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    boxView_ = new QFrame(this);
    boxView_->setObjectName(QStringLiteral("connectSucceed_boxView"));
    boxView_->setAutoFillBackground(true);
    QPalette panel = boxView_->palette();
    panel.setColor(QPalette::Window, QColor(244, 246, 246));
    boxView_->setPalette(panel);
    placeFromBottom(boxView_, 0, kViewHeight - 70, kViewWidth, 70);

    auto label = [this](QWidget* parent, const char* name, const QString& value) {
        auto* l = new PlainTextLabel(value, parent);
        l->setObjectName(QString::fromLatin1(name));
        l->setElideLastLine(true);
        return l;
    };
    connectToLabel_ =
        label(boxView_, "connectSucceed_connectToLable", text("ConnectSucceed_ConnectToLable"));
    const DevicePtr device = KavoraGlobal::getChoseDevice();
    deviceName_ = label(boxView_, "connectSucceed_connectDeviceName",
                        device ? device->mDevicename() : QString());
    deviceName_->setTextColor(style::kTitleText);
    deviceIp_ = label(boxView_, "connectSucceed_connectDeviceIp", host_);
    placeFromBottom(connectToLabel_, 20, 23, 120, 19);
    placeFromBottom(deviceName_, 150, 29, 300, 24);
    placeFromBottom(deviceIp_, 150, 13, 220, 17);

    signalImage_ = new QLabel(boxView_);
    signalImage_->setObjectName(QStringLiteral("connectSucceed_signalImage"));
    placeFromBottom(signalImage_, 470, 23, 24, 24);
    setSignalImage(QString::fromLatin1(kSignalGreen));

    fullScreenButton_ = imageButton(boxView_, QStringLiteral("connectSucceed_fullScreenButton"));
    fullScreenButton_->setText(QStringLiteral("⛶"));
    fullScreenLabel_ =
        label(boxView_, "connectSucceed_fullScreenLabel", text("ConnectSucceed_FullScreenLabel"));
    placeFromBottom(fullScreenButton_, 560, 21, 40, 40);
    placeFromBottom(fullScreenLabel_, 530, 4, 100, 17);
    fullScreenLabel_->setAlignment(Qt::AlignCenter);

    disconnectButton_ = new FlatButton(QStringLiteral("✕"), boxView_);
    disconnectButton_->setObjectName(QStringLiteral("connectSucceed_disconnectButton"));
    style::styleSecondaryButton(disconnectButton_);
    disconnectLabel_ =
        label(boxView_, "connectSucceed_disconnectLabel", text("ConnectSucceed_DisconnectLabel"));
    disconnectLabel_->setAlignment(Qt::AlignCenter);
    placeFromBottom(disconnectButton_, 640, 21, 40, 40);
    placeFromBottom(disconnectLabel_, 610, 4, 100, 17);
    connect(disconnectButton_, &QAbstractButton::clicked, this,
            [this] { connectSucceed_disconnectButtonClickAction(); });

    setButton_ = new ButtonExpand(boxView_);
    setButton_->setObjectName(QStringLiteral("connectSucceed_setButton"));
    setButton_->setIdentifier(QString::fromLatin1(kConnectViewSetButton));
    placeFromBottom(setButton_, 716, 29, 28, 28);

    const QString language = KavoraGlobal::getLanguage();
    if (language == QLatin1String("ru-CN")) {
        placeFromBottom(fullScreenButton_, 674, 21, 40, 40);
        placeFromBottom(fullScreenLabel_, 620, 6, 142, 17);
    } else if (language == QLatin1String("ja-CN")) {
        placeFromBottom(connectToLabel_, 3, 23, 198, 19);
        placeFromBottom(deviceName_, 209, 29, 426, 24);
        placeFromBottom(deviceIp_, 209, 13, 220, 17);
    }
    const QString name = device ? device->mDevicename() : QString();
    if (KavoraGlobal::getIsConnectByIp() && (name.isEmpty() || name == QLatin1String(" "))) {
        deviceName_->hide();
        placeFromBottom(deviceIp_, 120, 23, 95, 17);
    }

    imageView_ = new QLabel(this);
    imageView_->setObjectName(QStringLiteral("connectSucceed_imageView"));
    imageViewLabel_ =
        label(this, "connectSucceed_imageViewLabel", text("ConnectSucceed_imageViewLabel"));
    imageViewLabel_->setAlignment(Qt::AlignCenter);
    placeFromBottom(imageViewLabel_, 130, 250, 500, 40);

    castButton_ = new FlatButton(text("ConnectSucceed_CastButton"), this);
    castButton_->setObjectName(QStringLiteral("connectSucceed_castButton"));
    style::stylePrimaryButton(castButton_);
    ifpButton_ = new FlatButton(text("ConnectSucceed_IfpButton"), this);
    ifpButton_->setObjectName(QStringLiteral("connectSucceed_ifpButton"));
    style::styleSecondaryButton(ifpButton_);
    placeFromBottom(castButton_, 198, 167, 160, 50);
    placeFromBottom(ifpButton_, 402, 167, 160, 50);
    if (language == QLatin1String("fr-CN") || language.contains(QLatin1String("it-"))) {
        castButton_->setFont(style::font(14));
        ifpButton_->setFont(style::font(14));
    }
    connect(castButton_, &QAbstractButton::clicked, this,
            [this] { connectSucceed_castButtonClickAction(); });
    connect(ifpButton_, &QAbstractButton::clicked, this,
            [this] { connectSucceed_ifpButtonClickAction(); });

    castSourceLabel_ =
        label(this, "connectSucceed_castSourceLabel", text("ConnectSucceed_CastSourceLabel"));
    castSourceButton_ = new QPushButton(text("ConnectSucceed_CastSourceButton"), this);
    castSourceButton_->setObjectName(QStringLiteral("connectSucceed_castSourceButton"));
    castSourceButton_->setFlat(true);
    castSourceImgButton_ = imageButton(this, QStringLiteral("connectSucceed_castSourceImgButton"));
    castSourceImgButton_->setText(QStringLiteral("▾"));
    castSourceMenu_ = new QMenu(this);
    castFromMainScreen_ = castSourceMenu_->addAction(text("ConnectSucceed_CastSourceButton"));
    castFromExpandScreen_ = castSourceMenu_->addAction(text("ConnectSucceed_CastFromExpandScreen"));
    castFromAppWindow_ = castSourceMenu_->addAction(text("ConnectSucceed_CastFromAppWindow"));
    for (QAction* action : {castFromMainScreen_, castFromExpandScreen_, castFromAppWindow_})
        action->setCheckable(true);
    castFromMainScreen_->setChecked(true);
    connect(castFromMainScreen_, &QAction::triggered, this,
            [this] { castSourceMenuItemAction(0); });
    connect(castFromExpandScreen_, &QAction::triggered, this,
            [this] { castSourceMenuItemAction(1); });
    connect(castFromAppWindow_, &QAction::triggered, this,
            [this] { castFromAppWindow_->setChecked(false); });  // no action
    auto popCastSource = [this] {
        castSourceMenu_->popup(
            castSourceButton_->mapToGlobal(QPoint(0, castSourceButton_->height() + 10)));
    };
    connect(castSourceButton_, &QAbstractButton::clicked, this, popCastSource);
    connect(castSourceImgButton_, &QAbstractButton::clicked, this, popCastSource);
    KavoraGlobal::setCastSourceType(0);
    updateCastSourceUIPosPack();

    filrEdoreButton_ = imageButton(this, QStringLiteral("connectSucceed_filrEdoreButton"));
    filrEdoreButton_->setText(QStringLiteral("⇪"));
    placeFromBottom(filrEdoreButton_, 600, 60, 40, 40);
    connect(filrEdoreButton_, &QAbstractButton::clicked, this,
            [this] { fileSharing_->filrEdoreButtonClickPack(); });
    masterControlButton_ = imageButton(this, QStringLiteral("connectSucceed_masterControlButton"));
    masterControlButton_->hide();  // no action
    volumeAdjustButton_ = imageButton(this, QStringLiteral("connectSucceed_volumeAdjustButton"));
    volumeAdjustButton_->hide();  // no action
    volumeBackGroundImage_ = new QLabel(this);
    volumeBackGroundImage_->hide();
    volumeAdjustSlider_ = new QSlider(Qt::Horizontal, this);
    volumeAdjustSlider_->hide();

    byomBtn_ = imageButton(this, QStringLiteral("connectSucceed_byomBtn"));
    placeFromBottom(byomBtn_, 660, 60, 40, 40);
    connect(byomBtn_, &QAbstractButton::clicked, this, [this] { byomBtnClickPack(); });
    setButton_->setButtonExpandDelegate(this);
    setCameraButtons(QStringLiteral("ic_camera_disable"), false);
    KavoraGlobal::setByomState(-1);
}

void ConnectSucceedViewController::connectSucceed_initValue() {
    isSupportMasterControl_ = false;
    isIniativeDisconnect_ = true;
    isTouchable_ = 0;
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
            castControl_->startCastOperator(1);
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

void ConnectSucceedViewController::castSourceMenuItemAction(std::int64_t type) {
    KavoraGlobal::setCastSourceType(type);
    castSourceButton_->setText(type == 1 ? text("ConnectSucceed_CastFromExpandScreen")
                                         : text("ConnectSucceed_CastSourceButton"));
    castFromMainScreen_->setChecked(type == 0);
    castFromExpandScreen_->setChecked(type == 1);
    castFromAppWindow_->setChecked(false);
    updateCastSourceUIPosPack();
}

void ConnectSucceedViewController::updateCastSourceUIPosPack() {
    const int castX = castButton_->x();
    const int castY = height() - castButton_->geometry().bottom() - 1;  // from the bottom
    const int labelWidth =
        castSourceLabel_->fontMetrics().horizontalAdvance(castSourceLabel_->text()) + 4;
    const int buttonWidth =
        castSourceButton_->fontMetrics().horizontalAdvance(castSourceButton_->text()) + 12;
    const int lineHeight = castSourceLabel_->fontMetrics().height() + 2;
    const int labelX = castX + 10, labelY = castY - 24;
    placeFromBottom(castSourceLabel_, labelX, labelY, labelWidth, lineHeight);
    const int buttonX = labelX + labelWidth + 5;
    placeFromBottom(castSourceButton_, buttonX, labelY, buttonWidth, lineHeight);
    placeFromBottom(castSourceImgButton_, buttonX + buttonWidth + 3, labelY - 3, lineHeight,
                    lineHeight);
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

// Pictures.

void ConnectSucceedViewController::setSignalImage(const QString& imageName) {
    signalImageName_ = imageName;
    signalImage_->setPixmap(icons::sessionImage(imageName));
    castControl_->setCastScreenSignalImage(imageName);
}

void ConnectSucceedViewController::setCameraButtons(const QString& imageName, bool enabled) {
    byomImageName_ = imageName;
    byomBtn_->setIcon(QIcon(icons::sessionImage(imageName, 28)));
    byomBtn_->setEnabled(enabled);
    if (castControl_->hasCastViewController())
        castControl_->setCastScreenCameraButton(imageName, enabled);
}

void ConnectSucceedViewController::showReceiverName(const QString& name) {
    deviceName_->setText(name);
    castControl_->setCastScreenDeviceName(name);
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
