/*
 * Builds the page shown during a cast and turns clicks into CastOperator calls. The constructor
 * lays out the widgets, then reads their first state from KavoraGlobal, and only then starts to
 * listen for notifications and window events; later steps use what earlier ones made. Pausing is
 * the one control with a delayed path: the click sets a flag, a minimised window or a fallback
 * timer clears it, and a second timer tells the operator. The session's setters feed the other way
 * and change only what is displayed. The visibility of the full-screen control is computed in one
 * place from three conditions.
 */
#include "session/CastViewController.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "core/AppNotifications.h"
#include "core/Device.h"
#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "mirroring/RemoteController.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "session/CastOperator.h"
#include "session/KeyboardReqWindow.h"
#include "session/SessionIcons.h"
#include "widgets/FlatButton.h"
#include "widgets/KavoraGlobalWindows.h"
#include "widgets/PermissionUtils.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/ScreenGeometry.h"
#include "widgets/WidgetIcons.h"
#include "widgets/WidgetStyle.h"

namespace kavora {
namespace {

// The key goes through Latin-1, so keys must stay within that character set; the text it finds may
// hold any characters.
QString text(const char* key) {
    return localizedString(QString::fromLatin1(key));
}

QPushButton* imageButton(QWidget* parent, const char* name, int iconSize) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The round controls: the picture normally and while pressed.
void setControlImage(QPushButton* button, const QString& normal, const QString& pressed) {
    QIcon icon(icons::sessionImage(normal, 48));
    icon.addPixmap(icons::sessionImage(pressed, 48), QIcon::Active);
    button->setIcon(icon);
}

}  // namespace

// The fixed size comes first because the layout reads width() and height() to centre the drawing.
// cast_initValue then needs the camera, gear and full-screen widgets to exist, and cast_initListen
// comes last so that no notification or window event reaches a half-built screen.
CastViewController::CastViewController(CastOperator* castDelegate,
                                       SettingsMenu::Actions menuActions, QWidget* parent)
    : QWidget(parent), castDelegate_(castDelegate), menuActions_(std::move(menuActions)) {
    setObjectName(QStringLiteral("CastViewController"));
    setFixedSize(kScreenWidth, kScreenHeight);
    cast_initViewLabel();
    cast_initValue();
    cast_initListen();
}

// The observer's lambda holds a bare this, so it must be gone before the object is. qApp is null
// when the screen outlives the application object, hence the test.
CastViewController::~CastViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (qApp) qApp->removeEventFilter(this);
}

// Half of the space left over on each axis. On a page of 960 x 600 the drawing of 760 x 420 starts
// at (100, 90); on a page of its own size it starts at (0, 0).
QPoint CastViewController::designOrigin() const {
    return QPoint((width() - kViewWidth) / 2, (height() - kViewHeight) / 2);
}

// Turns a frame counted from the bottom into Qt's coordinates, which count from the top. The
// parent decides which bottom is meant, so a widget must already have its final parent when it is
// placed.
void CastViewController::placeFromBottom(QWidget* widget, int x, int y, int width, int height) {
    // The band spans the page from its left edge, so x still needs the drawing's offset, while y
    // counts from the band's own bottom. With a band 70 high, a button at y 21 and 40 high gets
    // its top at 70 - 21 - 40 = 9.
    if (widget->parentWidget() == boxView_) {
        widget->setGeometry(designOrigin().x() + x, boxView_->height() - y - height, width, height);
        return;
    }
    // Here y counts from the bottom of the centred drawing, not of the page. The state picture, at
    // y 215 and 120 high, starts 420 - 215 - 120 = 85 below the origin.
    const QPoint origin = designOrigin();
    widget->setGeometry(origin.x() + x, origin.y() + kViewHeight - y - height, width, height);
}

void CastViewController::cast_initViewLabel() {
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    boxView_ = new QFrame(this);
    boxView_->setObjectName(QStringLiteral("cast_boxView"));
    boxView_->setAutoFillBackground(true);
    QPalette panel = boxView_->palette();
    panel.setColor(QPalette::Window, QColor(244, 246, 246));
    boxView_->setPalette(panel);
    // Must come before the first placeFromBottom for a child of the band, which reads this height.
    boxView_->setGeometry(0, 0, width(), 70);

    auto label = [](QWidget* parent, const char* name, const QString& value) {
        auto* l = new PlainTextLabel(value, parent);
        l->setObjectName(QString::fromLatin1(name));
        l->setElideLastLine(true);
        return l;
    };
    connectToLabel_ = label(boxView_, "cast_connectToLable", text("ConnectSucceed_ConnectToLable"));
    // Without a chosen device the name and the address are empty strings; the labels are still
    // created, so the setters and outlets can use them.
    const DevicePtr device = KavoraGlobal::getChoseDevice();
    const QString name = device ? device->mDevicename() : QString();
    deviceName_ = label(boxView_, "cast_connectDeviceName", name);
    deviceName_->setTextColor(style::kTitleText);
    deviceIp_ = label(boxView_, "cast_connectDeviceIp", device ? device->mHostIp() : QString());
    placeFromBottom(connectToLabel_, 20, 23, 120, 19);
    placeFromBottom(deviceName_, 150, 29, 300, 24);
    placeFromBottom(deviceIp_, 150, 13, 220, 17);

    signalImage_ = new QLabel(boxView_);
    signalImage_->setObjectName(QStringLiteral("cast_signalImage"));
    placeFromBottom(signalImage_, 470, 23, 24, 24);

    fullScreenButton_ = imageButton(boxView_, "cast_fullScreenButton", 28);
    fullScreenLabel_ =
        label(boxView_, "cast_fullScreenLabel", text("ConnectSucceed_FullScreenLabel"));
    fullScreenLabel_->setAlignment(Qt::AlignCenter);
    placeFromBottom(fullScreenButton_, 560, 21, 40, 40);
    placeFromBottom(fullScreenLabel_, 530, 4, 100, 17);
    // Any state but 2 gives the look for entering full screen. It sets both the picture and the
    // text, so the button and its label must exist by now.
    setFullScreenState(1);

    disconnectButton_ = new FlatButton(QStringLiteral("✕"), boxView_);
    style::styleSecondaryButton(disconnectButton_);
    disconnectButton_->setObjectName(QStringLiteral("cast_disconnectButton"));
    disconnectLabel_ =
        label(boxView_, "cast_disconnectLabel", text("ConnectSucceed_DisconnectLabel"));
    disconnectLabel_->setAlignment(Qt::AlignCenter);
    placeFromBottom(disconnectButton_, 640, 21, 40, 40);
    placeFromBottom(disconnectLabel_, 610, 4, 100, 17);

    setButton_ = new ButtonExpand(boxView_);
    setButton_->setObjectName(QStringLiteral("cast_setButton"));
    setButton_->setIdentifier(QString::fromLatin1(kCastViewSetButton));
    setButton_->setIcon(icons::gearIcon(QColor(125, 125, 125), 22));
    placeFromBottom(setButton_, 716, 29, 28, 28);

    // The frames above are the default, and a language with longer texts overrides some of them.
    // For ja-CN the caption takes 198 points instead of 120 and ends at 3 + 198 = 201, so the name
    // and the address start at 209 rather than 150.
    const QString language = KavoraGlobal::getLanguage();
    if (language == QLatin1String("ru-CN")) {
        placeFromBottom(fullScreenButton_, 674, 21, 40, 40);
        placeFromBottom(fullScreenLabel_, 620, 6, 142, 17);
    } else if (language == QLatin1String("ja-CN")) {
        placeFromBottom(connectToLabel_, 3, 23, 198, 19);
        placeFromBottom(deviceName_, 209, 29, 426, 24);
        placeFromBottom(deviceIp_, 209, 13, 220, 17);
    }
    // A name of one blank counts as no name. The address then moves from y 13 up to 23, level with
    // the caption, since no name stands above it. This runs after the language frames so that its
    // frame for the address wins.
    if (KavoraGlobal::getIsConnectByIp() && (name.isEmpty() || name == QLatin1String(" "))) {
        deviceName_->hide();
        placeFromBottom(deviceIp_, 120, 23, 95, 17);
    }

    // The state picture and its label in the middle, the waiting-room tip below them.
    imageView_ = new QLabel(this);
    imageView_->setObjectName(QStringLiteral("cast_imageView"));
    imageView_->setAlignment(Qt::AlignCenter);
    imageView_->setPixmap(icons::sessionImage(QStringLiteral("ic_casting"), 120));
    placeFromBottom(imageView_, 320, 215, 120, 120);
    imageViewLabel_ = label(this, "cast_imageViewLabel", text("Cast_ImageViewLabel"));
    imageViewLabel_->setAlignment(Qt::AlignCenter);
    imageViewLabel_->setFont(style::font(15));
    imageViewLabel_->setTextColor(style::kTitleText);
    placeFromBottom(imageViewLabel_, 130, 180, 500, 26);
    waitingRoomTips_ = label(this, "cast_waitingRoomTips", text("WaitingRoom_Tips"));
    waitingRoomTips_->setAlignment(Qt::AlignCenter);
    waitingRoomTips_->setTextColor(style::kAccent);
    placeFromBottom(waitingRoomTips_, 130, 150, 500, 22);
    // Hidden until setWaitingRoom(true).
    waitingRoomTips_->hide();

    // The controls of the cast, in a row with their names below.
    pauseButton_ = imageButton(this, "cast_pauseButton", 48);
    stopButton_ = imageButton(this, "cast_stopButton", 48);
    filrEdoreButton_ = imageButton(this, "cast_filrEdoreButton", 32);
    byomBtn_ = imageButton(this, "cast_byomBtn", 32);
    setControlImage(stopButton_, QStringLiteral("ic_share_stop"), QStringLiteral("ic_share_stop"));
    filrEdoreButton_->setIcon(icons::sessionImage(QStringLiteral("ic_file_share"), 32));
    const struct {
        QPushButton* button;
        const char* caption;
        int x;
    } controls[] = {{pauseButton_, "Cast_PauseButton", 220},
                    {stopButton_, "Cast_StopButton", 310},
                    {filrEdoreButton_, "Cast_FileShareButton", 400},
                    {byomBtn_, "Cast_CameraButton", 490}};
    // Buttons stand 90 points apart. The captions are not kept in fields; the page owns them as
    // their parent and deletes them with itself.
    for (const auto& c : controls) {
        placeFromBottom(c.button, c.x, 60, 56, 56);
        PlainTextLabel* caption = label(this, "", text(c.caption));
        caption->setAlignment(Qt::AlignCenter);
        caption->setTextColor(style::kBodyText);
        // Centres a caption of 100 under a button of 56: (100 - 56) / 2 = 22. For the pause button
        // at 220 the caption runs from 198 to 298, and both have their middle at 248.
        placeFromBottom(caption, c.x - 22, 36, 100, 18);
    }
    // Gives the pause button its first picture, and needs the state picture and its label as well,
    // so it follows all three.
    setPauseLook(false);

    masterControlButton_ = imageButton(this, "cast_masterControlButton", 28);
    volumeAdjustButton_ = imageButton(this, "cast_volumeAdjustButton", 28);
    screenGroupButton_ = imageButton(this, "cast_screenGroupButton", 28);
    for (QPushButton* b : {masterControlButton_, volumeAdjustButton_, screenGroupButton_})
        b->hide();  // no action
    volumeBackGroundImage_ = new QLabel(this);
    volumeBackGroundImage_->hide();
    volumeAdjustSlider_ = new QSlider(Qt::Horizontal, this);
    volumeAdjustSlider_->hide();

    // The slots look up castDelegate_ at the click, so setCastDelegate takes effect without
    // connecting anything again.
    connect(fullScreenButton_, &QPushButton::clicked, this,
            [this] { cast_fullScreenButtonClickAction(); });
    connect(disconnectButton_, &FlatButton::clicked, this,
            [this] { cast_disconnectButtonClickAction(); });
    connect(pauseButton_, &QPushButton::clicked, this, [this] { cast_pauseButtonClickAction(); });
    connect(stopButton_, &QPushButton::clicked, this, [this] { cast_stopButtonClickAction(); });
    connect(filrEdoreButton_, &QPushButton::clicked, this,
            [this] { cast_filrEdoreButtonClickAction(); });
    connect(byomBtn_, &QPushButton::clicked, this, [this] { cast_byomBtnClickAction(); });
}

void CastViewController::cast_initValue() {
    // The field must be set before the next call, which reads it.
    multiScreenHidden_ = KavoraGlobal::getMultiScreen() == 1;
    updateFullScreenVisibility();
    setButton_->setButtonExpandDelegate(this);
    // 1 and 0 differ only in the picture; -1 also disables the button, so it sends no clicks.
    switch (KavoraGlobal::getByomState()) {
        case 1:
            setCameraButton(QStringLiteral("ic_camera_open"), true);
            break;
        case 0:
            setCameraButton(QStringLiteral("ic_camera_close"), true);
            break;
        case -1:
            setCameraButton(QStringLiteral("ic_camera_disable"), false);
            break;
        default:
            break;  // as the layout has it
    }
    isPauseCast_ = false;
    isClickPauseCast_ = false;
    // Single shot, because each start stands for one pending step of one pause click. Precise,
    // because Qt's default coarse timers may be off by about five percent.
    for (QTimer* timer : {&pauseAfterMiniaturize_, &pauseFallback_}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&pauseAfterMiniaturize_, &QTimer::timeout, this, [this] { packPauseCastClick(); });
    // The window system never said the window went away: the cast must not go on under a
    // screen that says it is paused.
    connect(&pauseFallback_, &QTimer::timeout, this, [this] {
        // The flag may already be cleared although this timer runs: if the window's report arrives
        // inside showMinimized(), the click handler starts the timer only afterwards. Without this
        // test the pause would be sent twice.
        if (!isClickPauseCast_) return;
        KVLogWarn("no window was reported minimised: the cast pauses anyway");
        afterWindowMiniaturizePack();
    });
}

// this is the key under which the destructor removes the observer. A filter on the application
// object sees the events of the main thread's objects, which is why eventFilter tests the event
// type first.
void CastViewController::cast_initListen() {
    NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kToggleKeyboardViewer), this,
        [this](const Notification&) { toggleKeyboardViewer(); });
    // Every window's minimising, as the window system reports it.
    qApp->installEventFilter(this);
}

bool CastViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The same event comes when a window is restored or maximised, so the state is checked
        // too. Any top-level window counts, not only the main one; outside a pending pause click
        // the call does nothing.
        if (widget && widget->isWindow() && widget->isMinimized()) afterWindowMiniaturizePack();
    }
    // The base returns false, so the event goes on to its receiver; returning true would swallow
    // it for the whole application.
    return QWidget::eventFilter(watched, event);
}

// The controls.

void CastViewController::cast_fullScreenButtonClickAction() {
    // With no operator set the click does nothing. The button's look does not change here but when
    // setFullScreenState is called.
    if (castDelegate_) castDelegate_->cast_fullScreenOperator();
}

void CastViewController::cast_disconnectButtonClickAction() {
    if (castDelegate_) castDelegate_->cast_disConnectOperator();
}

void CastViewController::cast_stopButtonClickAction() {
    if (castDelegate_) castDelegate_->cast_stopCastOperator();
}

void CastViewController::cast_filrEdoreButtonClickAction() {
    if (castDelegate_) castDelegate_->cast_filrEdoreOperator();
}

void CastViewController::cast_byomBtnClickAction() {
    if (castDelegate_) castDelegate_->cast_byomBtnClickOperator();
}

// Changes the look only; isPauseCast_ and the flag in KavoraGlobal are the caller's task. The
// button shows the action it offers next, so a paused cast gets the play picture.
void CastViewController::setPauseLook(bool paused) {
    pauseImageName_ =
        paused ? QStringLiteral("ic_share_play_normal") : QStringLiteral("ic_share_pause_normal");
    setControlImage(pauseButton_, pauseImageName_,
                    paused ? QStringLiteral("ic_share_play_pressed")
                           : QStringLiteral("ic_share_pause_pressed"));
    imageViewLabel_->setText(text(paused ? "PauseCast_ImageViewLabel" : "Cast_ImageViewLabel"));
    imageView_->setPixmap(icons::sessionImage(
        paused ? QStringLiteral("ic_casting_paused") : QStringLiteral("ic_casting"), 120));
}

void CastViewController::cast_pauseButtonClickAction() {
    if (KavoraGlobal::getIsWaitingRoomState()) {
        // The operator refuses with its tip; nothing changes here.
        if (castDelegate_) castDelegate_->cast_pauseCastOperator();
        return;
    }
    // Resume needs no window change, so there is no delay. The field, the look and the global flag
    // change before the call, so an operator that reads the global flag finds it already false.
    // The operator's method takes no argument and is the same for pause and resume.
    if (isPauseCast_) {
        isPauseCast_ = false;
        setPauseLook(false);
        KavoraGlobal::setIsPauseCast(false);
        if (castDelegate_) castDelegate_->cast_pauseCastOperator();
        return;
    }
    // Set before showMinimized(), since the window's report may arrive during that call and
    // afterWindowMiniaturizePack ignores reports while the flag is false.
    isClickPauseCast_ = true;
    if (QWidget* window = KavoraGlobal::getOnlyWindow()) window->showMinimized();
    isPauseCast_ = true;
    setPauseLook(true);
    KavoraGlobal::setIsPauseCast(true);
    // Also covers the case of no main window, where nothing is minimised and no report need come.
    pauseFallback_.start(static_cast<int>(Timings::current().pauseMiniaturizeFallback));
}

// The flag lets one report through per pause click: the first clears it, and further windows being
// minimised change nothing until the next click. The fallback comes through here too, so on that
// path its wait and the one started here add up. With a delay of 200 ms, a report 50 ms after the
// click reaches the operator at about 250 ms.
void CastViewController::afterWindowMiniaturizePack() {
    if (!isClickPauseCast_) return;
    isClickPauseCast_ = false;
    pauseFallback_.stop();
    pauseAfterMiniaturize_.start(static_cast<int>(Timings::current().pauseAfterMiniaturize));
}

// The last step of a pause. The look and the global flag were already set at the click, so only
// the operator is left to tell.
void CastViewController::packPauseCastClick() {
    if (castDelegate_) castDelegate_->cast_pauseCastOperator();
}

// What the session shows.

void CastViewController::setDeviceName(const QString& name) {
    deviceName_->setText(name);
}

void CastViewController::setSignalImage(const QString& imageName) {
    // Kept beside the picture because a pixmap cannot be asked for its name; signalImageName()
    // returns it.
    signalImageName_ = imageName;
    signalImage_->setPixmap(icons::sessionImage(imageName));
}

void CastViewController::setCameraButton(const QString& imageName, bool enabled) {
    byomImageName_ = imageName;
    byomBtn_->setIcon(QIcon(icons::sessionImage(imageName, 32)));
    byomBtn_->setEnabled(enabled);
}

void CastViewController::setFullScreenState(std::int64_t castState) {
    const bool full = castState == 2;
    fullScreenImageName_ =
        full ? QStringLiteral("ic_cancel_fullscreen") : QStringLiteral("ic_fullscreen");
    fullScreenButton_->setIcon(icons::sessionImage(fullScreenImageName_, 28));
    fullScreenLabel_->setText(
        text(full ? "ConnectSucceed_CancelFullScreenLabel" : "ConnectSucceed_FullScreenLabel"));
}

void CastViewController::setMultiScreen(std::int64_t multiScreen) {
    // Remembered rather than applied directly, because the waiting room and the receiver's support
    // also decide. When the waiting room ends while this is true, the control stays hidden.
    multiScreenHidden_ = multiScreen == 1;
    updateFullScreenVisibility();
}

void CastViewController::setWaitingRoom(bool waiting) {
    waitingRoom_ = waiting;
    waitingRoomTips_->setVisible(waiting);
    updateFullScreenVisibility();
}

// The full-screen control stays hidden where the receiver has no session-control channel or
// shows several screens, also outside the waiting room.
void CastViewController::updateFullScreenVisibility() {
    // All three must allow it. The support flag is read afresh on each call and not stored, so a
    // change to it shows only at the next setMultiScreen or setWaitingRoom. Button and label
    // change together, or a caption would stand alone.
    const bool shown =
        !waitingRoom_ && !multiScreenHidden_ && KavoraGlobal::getIsSupportMasterCon();
    fullScreenButton_->setVisible(shown);
    fullScreenLabel_->setVisible(shown);
}

// The gear menu.

void CastViewController::castView_buttonExpand_mouseDownOperator(const QMouseEvent&) {
    // deleteLater rather than delete, since the old menu may still be handling an event. The field
    // is a QPointer, so it turns null by itself if the menu is deleted elsewhere.
    if (setButtonMenu_) setButtonMenu_->deleteLater();
    // Works on a copy, so menuActions_ keeps what the session passed in. The aspect action is
    // replaced here by a notification, and whoever observes it does the work.
    SettingsMenu::Actions actions = menuActions_;
    actions.aspectChanged = [] {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kChangeAspectAtCasting));
    };
    setButtonMenu_ = SettingsMenu::build(actions, this);
    SettingsMenu::popUp(setButtonMenu_, this);
}

// The on-screen keyboard.

void CastViewController::toggleKeyboardViewer() {
    KVLogInfo("zobu, toggleKeyboardViewer");
    // Any stored value but 1 leads to the tip window instead of the keyboard. Nothing here writes
    // the value, so the tip returns on each request until it is 1.
    if (UserDefaults::standard().integerForKey(QString::fromLatin1(kKvShowKbodTip)) != 1) {
        showKbodWindow();
        return;
    }
    // From here on it is a toggle: a keyboard that shows is hidden, otherwise PermissionUtils is
    // asked to open it.
    KeyboardViewer& keyboard = PermissionUtils::keyboardViewer();
    if (keyboard.isShowing()) {
        KVLogInfo("the on-screen keyboard shows: it goes");
        keyboard.hide();
    } else {
        PermissionUtils::openKeyBoardSetting();
    }
}

void CastViewController::showKbodWindow() {
    // There is at most one such window. The old one is closed first, and the assignment below then
    // destroys it, so pointers taken from keybodWindows() do not survive this call.
    if (keybodWindows_) keybodWindows_->close();
    keybodWindows_ = std::make_unique<KeyboardReqWindow>();
    keybodWindows_->setFloatingLevel();
    if (!keybodWindows_->isVisible()) keybodWindows_->showWindow();
    // Raising and activating follow the showing, because Qt gives focus only to a visible window.
    keybodWindows_->raise();
    keybodWindows_->activateWindow();
}

}  // namespace kavora
