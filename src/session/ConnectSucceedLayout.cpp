// The session screen's view: its controls, their texts and places, the cast-source line, the
// pictures. Frames follow the layout's points, with y counted from the bottom of the parent.
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>

#include "core/Device.h"
#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "session/ConnectSucceedViewController.h"
#include "session/FileSharing.h"
#include "session/LinkQuality.h"
#include "session/SessionIcons.h"
#include "widgets/FlatButton.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetIcons.h"
#include "widgets/WidgetStyle.h"

namespace kavora {
namespace {

QString text(const char* key) {
    return localizedString(QString::fromLatin1(key));
}

// Makes a flat button with no text or icon; the caller sets the picture and the frame. The object
// name lets the button be found or styled by name.
QPushButton* imageButton(QWidget* parent, const QString& name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setIconSize(QSize(28, 28));
    return button;
}

}  // namespace

// The controls are drawn for a view of kViewWidth x kViewHeight; the screen has the size of every
// screen of the main window, so that drawing sits in its middle, under a top band as wide as the
// screen.
QPoint ConnectSucceedViewController::designOrigin() const {
    // Half of the spare room goes on each side: a screen 200 points wider than the drawing gives x
    // = 100. A screen smaller than the drawing gives a negative origin, so the drawing is cut
    // evenly at both edges.
    return QPoint((width() - kViewWidth) / 2, (height() - kViewHeight) / 2);
}

// Turns a frame with y counted from the bottom into Qt's, which counts from the top. A child of
// the screen is placed inside the centred drawing; a child of the top band is shifted sideways
// with the drawing but takes its height from the band; under another parent, x is used as given.
// The result holds for the sizes at the time of the call, so a later resize needs a new call.
void ConnectSucceedViewController::placeFromBottom(QWidget* widget, int x, int y, int width,
                                                   int height) {
    QWidget* parent = widget->parentWidget();
    if (parent == this) {
        const QPoint origin = designOrigin();
        widget->setGeometry(origin.x() + x, origin.y() + kViewHeight - y - height, width, height);
        return;
    }
    // In the 70-point band, a 19-point label at y = 23 gets its top at 70 - 23 - 19 = 28.
    const int parentHeight = parent ? parent->height() : height;
    const int left = parent == boxView_ ? designOrigin().x() + x : x;
    widget->setGeometry(left, parentHeight - y - height, width, height);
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
    boxView_->setGeometry(0, 0, this->width(), 70);

    auto label = [](QWidget* parent, const char* name, const QString& value) {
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
    deviceIp_ =
        label(boxView_, "connectSucceed_connectDeviceIp", device ? device->mHostIp() : QString());
    placeFromBottom(connectToLabel_, 20, 23, 120, 19);
    placeFromBottom(deviceName_, 150, 29, 300, 24);
    placeFromBottom(deviceIp_, 150, 13, 220, 17);

    signalImage_ = new QLabel(boxView_);
    signalImage_->setObjectName(QStringLiteral("connectSucceed_signalImage"));
    placeFromBottom(signalImage_, 470, 23, 24, 24);
    setSignalImage(QString::fromLatin1(kSignalGreen));

    fullScreenButton_ = imageButton(boxView_, QStringLiteral("connectSucceed_fullScreenButton"));
    fullScreenButton_->setIcon(icons::sessionImage(QStringLiteral("ic_fullscreen"), 28));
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
    setButton_->setIcon(icons::gearIcon(QColor(125, 125, 125), 22));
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
    filrEdoreButton_->setIcon(icons::sessionImage(QStringLiteral("ic_file_share"), 28));
    placeFromBottom(filrEdoreButton_, 600, 60, 40, 40);
    connect(filrEdoreButton_, &QAbstractButton::clicked, this,
            [this] { session_->filrEdoreButtonClickPack(); });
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

// Stores the source and brings the text and the check marks into line with it. Type 1 shows the
// extended-screen text and any other value the main-screen text; a value other than 0 or 1 leaves
// no entry checked. setChecked does not emit triggered, so the handlers are not entered again.
void ConnectSucceedViewController::castSourceMenuItemAction(std::int64_t type) {
    KavoraGlobal::setCastSourceType(type);
    castSourceButton_->setText(type == 1 ? text("ConnectSucceed_CastFromExpandScreen")
                                         : text("ConnectSucceed_CastSourceButton"));
    castFromMainScreen_->setChecked(type == 0);
    castFromExpandScreen_->setChecked(type == 1);
    castFromAppWindow_->setChecked(false);
    // The new text may have another width, so the line is laid out again after setText.
    updateCastSourceUIPosPack();
}

// Lays out label, source text and arrow from left to right under the Cast button. With that button
// at x = 198, y = 167, the label starts at 208, 143. If the label is 80 wide and the source text
// 100, the text starts at 208 + 80 + 5 = 293 and the arrow at 293 + 100 + 3 = 396.
void ConnectSucceedViewController::updateCastSourceUIPosPack() {
    // The Cast button's frame in the drawing's points, y from its bottom.
    const QPoint origin = designOrigin();
    // placeFromBottom adds the origin again, so it is taken off here; otherwise the line would be
    // shifted twice.
    const int castX = castButton_->x() - origin.x();
    // QRect::bottom() is top + height - 1, so the 1 is added back to get the real lower edge.
    const int castY = kViewHeight - (castButton_->geometry().bottom() + 1 - origin.y());
    // horizontalAdvance measures the text alone; the extra points here and for the button below
    // leave some room around it.
    const int labelWidth =
        castSourceLabel_->fontMetrics().horizontalAdvance(castSourceLabel_->text()) + 4;
    const int buttonWidth =
        castSourceButton_->fontMetrics().horizontalAdvance(castSourceButton_->text()) + 12;
    const int lineHeight = castSourceLabel_->fontMetrics().height() + 2;
    const int labelX = castX + 10, labelY = castY - 24;
    placeFromBottom(castSourceLabel_, labelX, labelY, labelWidth, lineHeight);
    const int buttonX = labelX + labelWidth + 5;
    placeFromBottom(castSourceButton_, buttonX, labelY, buttonWidth, lineHeight);
    // The arrow is a square as high as the line and sits 3 points lower than the texts.
    placeFromBottom(castSourceImgButton_, buttonX + buttonWidth + 3, labelY - 3, lineHeight,
                    lineHeight);
}

// The name is stored next to the picture because a pixmap cannot tell which name it was made from.
void ConnectSucceedViewController::setSignalImage(const QString& imageName) {
    signalImageName_ = imageName;
    signalImage_->setPixmap(icons::sessionImage(imageName));
}

// Picture and enabled state are set together. While disabled, the button emits no clicked signal,
// so byomBtnClickPack is not reached through it.
void ConnectSucceedViewController::setCameraButtons(const QString& imageName, bool enabled) {
    byomImageName_ = imageName;
    byomBtn_->setIcon(QIcon(icons::sessionImage(imageName, 28)));
    byomBtn_->setEnabled(enabled);
}

bool ConnectSucceedViewController::isCameraButtonEnabled() const {
    // Qt also reports false while a parent of the button is disabled, even if setCameraButtons
    // last passed true.
    return byomBtn_->isEnabled();
}

void ConnectSucceedViewController::showReceiverName(const QString& name) {
    // Changes the text only; the label's frame and visibility stay as they are.
    deviceName_->setText(name);
}

}  // namespace kavora
