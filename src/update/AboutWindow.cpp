#include "update/AboutWindow.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "platform/BundleInfo.h"
#include "platform/NotificationCenter.h"
#include "update/UpdateNotifications.h"
#include "update/UpdatingTipsWindowController.h"
#include "widgets/FlatButton.h"
#include "widgets/OtherTipWindowController.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetIcons.h"
#include "widgets/WidgetStyle.h"

namespace kavora {
namespace {

constexpr int kWidth = 360;
constexpr int kTextWidth = kWidth - 2 * style::kWindowMargin;

QString text(const char* key) {
    return localizedString(QString::fromLatin1(key));
}

PlainTextLabel* centredLabel(QWidget* parent, int pixelSize, bool bold, const QColor& color) {
    auto* label = new PlainTextLabel(parent);
    label->setFont(style::font(pixelSize, bold));
    label->setTextColor(color);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFixedWidthFittingHeight(kTextWidth);
    return label;
}

FlatButton* linkButton(QWidget* parent) {
    auto* button = new FlatButton(parent);
    button->setBorderWidth(0);
    button->setBackgroundNormalColor(Qt::white);
    button->setBackgroundHighlightColor(Qt::white);
    button->setTitleNormalColor(style::kAccent);
    button->setTitleHighlightColor(style::kAccentPressed);
    button->setFont(style::font(12));
    button->setMomentary(true);
    button->setFixedHeight(22);
    return button;
}

QImage applicationImage(int size) {
    return icons::drawIcon(size, [size](QPainter& p) {
        p.scale(1.0 / size, 1.0 / size);  // drawIcon paints in units of the icon's size
        QPainterPath tile;
        tile.addRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
        p.fillPath(tile, style::kAccent);
        p.setPen(Qt::white);
        QFont font = style::font(size * 3 / 5, true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("K"));
    });
}

}  // namespace

AboutWindowController& AboutWindowController::sharedInteractionTipWindow() {
    return *AboutWindow::shared();
}

AboutWindow* AboutWindow::shared() {
    return sharedWindow<AboutWindow>();
}

bool AboutWindow::footUsesSmallLightType(const QString& language) {
    return language.contains(QLatin1String("pt-BR")) || language.contains(QLatin1String("es"));
}

AboutWindow::AboutWindow() {
    makeUpdateController = [] { return kavora::makeUpdateController(); };
    makeUpdateDialog = [] { return makeUpdateDetailDialog(); };
    terminate = [] {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(style::kWindowMargin, 18, style::kWindowMargin, 18);
    layout->setSpacing(8);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    title_ = centredLabel(this, 13, false, style::kBodyText);
    layout->addWidget(title_);
    imageView_ = new QLabel(this);
    imageView_->setPixmap(QPixmap::fromImage(applicationImage(72)));
    imageView_->setAlignment(Qt::AlignCenter);
    layout->addWidget(imageView_);
    appName_ = centredLabel(this, 18, true, style::kTitleText);
    layout->addWidget(appName_);
    appVersion_ = centredLabel(this, 13, false, style::kBodyText);
    layout->addWidget(appVersion_);

    updateButton_ = new FlatButton(this);
    style::stylePrimaryButton(updateButton_);
    updateButton_->setFixedSize(180, style::kButtonHeight);
    auto* updateRow = new QHBoxLayout;
    updateRow->addStretch();
    updateRow->addWidget(updateButton_);
    updateRow->addStretch();
    layout->addSpacing(6);
    layout->addLayout(updateRow);
    layout->addSpacing(6);

    privacyButton_ = linkButton(this);
    agreementButton_ = linkButton(this);
    separateLabel_ = new PlainTextLabel(this);
    separateLabel_->setFont(style::font(12));
    separateLabel_->setTextColor(style::kBorder);
    separateLabel_->setStringValue(QStringLiteral("|"));
    auto* links = new QHBoxLayout;
    links->setSpacing(6);
    links->addStretch();
    links->addWidget(privacyButton_);
    links->addWidget(separateLabel_);
    links->addWidget(agreementButton_);
    links->addStretch();
    layout->addLayout(links);

    copyRightOne_ = centredLabel(this, 12, false, style::kBodyText);
    copyRightTwo_ = centredLabel(this, 12, false, style::kBodyText);
    layout->addWidget(copyRightOne_);
    layout->addWidget(copyRightTwo_);

    connect(updateButton_, &FlatButton::clicked, this,
            [this] { about_versionUpdateButtonClickAction(); });
    connect(privacyButton_, &FlatButton::clicked, this,
            [this] { about_privacyPolicyButtonClickAction(); });
    connect(agreementButton_, &FlatButton::clicked, this,
            [this] { about_serviceAgreementButtonClickAction(); });
    connect(this, &TipWindow::windowWillClose, this, [this] { windowWillCloseAction(); });
}

void AboutWindow::showWindow() {
    if (!loaded_) {
        loaded_ = true;
        windowDidLoad();
    }
    TipWindow::showWindow();
}

void AboutWindow::windowDidLoad() {
    updateButton_->setFocusPolicy(Qt::NoFocus);  // no focus ring on the update button
    appName_->setStringValue(QString::fromLatin1(kBundleName));
    appVersion_->setStringValue(QStringLiteral("v%1").arg(QString::fromLatin1(kShortVersion)));
    title_->setStringValue(text("About_WindowTipTittle"));
    updateButton_->setTitle(text("About_VersionUpdateButton"));
    privacyButton_->setTitle(text("About_PrivacyPolicyButton"));
    privacyButton_->setFixedWidth(
        privacyButton_->fontMetrics().horizontalAdvance(privacyButton_->title()) + 12);
    agreementButton_->setTitle(text("About_ServiceAgreementButton"));
    agreementButton_->setFixedWidth(
        agreementButton_->fontMetrics().horizontalAdvance(agreementButton_->title()) + 12);
    copyRightOne_->setStringValue(text("About_CopyRightOne"));
    copyRightTwo_->setStringValue(text("About_CopyRightTwo"));
    if (footUsesSmallLightType(KavoraGlobal::getLanguage())) {
        QFont light = style::font(11);
        light.setWeight(QFont::Light);
        copyRightOne_->setFont(light);
        copyRightTwo_->setFont(light);
    }
    fitToContents();
    addListen();
}

void AboutWindow::addListen() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(QString::fromLatin1(kTerminateSelfForUpdate), this,
                       [this](const Notification&) {
                           if (terminate) terminate();
                       });
    center.addObserver(QString::fromLatin1(kNoNeedUpdate), this,
                       [this](const Notification&) { noNeedUpdate(); });
    center.addObserver(QString::fromLatin1(kUpdateRequestFail), this,
                       [this](const Notification&) { update_requestFail(); });
    center.addObserver(QString::fromLatin1(kPopUpdateDialog), this,
                       [this](const Notification& n) { popUpdateDialog(n.object.toString()); });
    center.addObserver(QString::fromLatin1(kKavoraStartUpdate), this,
                       [this](const Notification&) { StartUpdate(); });
    center.addObserver(QString::fromLatin1(kUpdateCheckEnded), this, [this](const Notification& n) {
        if (n.object.toInt() == 1) closeWaitingTip();
    });
}

void AboutWindow::about_versionUpdateButtonClickAction() {
    UpdateNotificationReceived();
    showUpdatingTipsWindow();
}

void AboutWindow::UpdateNotificationReceived() {
    if (!updateController_ && makeUpdateController) updateController_ = makeUpdateController();
    if (updateController_) updateController_->getSoftwareUpdate(1);
}

void AboutWindow::showUpdatingTipsWindow() {
    updatingTipsWindowController_ = UpdatingTipsWindowController::sharedUpdatingTipsWindow();
    updatingTipsWindowController_->showTip();
}

void AboutWindow::creatOtherTipWindow(const QString& message, const QString& buttonTittle,
                                      const QString& buttonIdentify) {
    otherTipWindowController_ = OtherTipWindowController::sharedOtherTipWindow();
    otherTipWindowController_->creatOtherTipWindow(message, buttonTittle, buttonIdentify);
}

void AboutWindow::closeWaitingTip() {
    if (updatingTipsWindowController_ && updatingTipsWindowController_->isVisible())
        updatingTipsWindowController_->close();
}

void AboutWindow::noNeedUpdate() {
    closeWaitingTip();
    creatOtherTipWindow(text("Master_Update"), text("ConfirmButton"),
                        QStringLiteral("about_update_noNeed"));
}

void AboutWindow::update_requestFail() {
    closeWaitingTip();
    creatOtherTipWindow(text("Update_ConnectFail"), text("ConfirmButton"),
                        QStringLiteral("about_update_requestFail"));
}

void AboutWindow::popUpdateDialog(const QString& notes) {
    closeWaitingTip();
    if (!updateDialog_ && makeUpdateDialog) updateDialog_ = makeUpdateDialog();
    if (!updateDialog_) return;
    if (QWidget* window = updateDialog_->window()) window->update();
    updateDialog_->showWindow(1);
    updateDialog_->setUpdateDetails(notes);
    if (QWidget* window = updateDialog_->window(); window && window->screen()) {
        const QRect area = window->screen()->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
}

void AboutWindow::StartUpdate() {
    closeWaitingTip();
    if (!updateController_ && makeUpdateController) updateController_ = makeUpdateController();
    if (updateController_) updateController_->UpdateSoftware();
}

void AboutWindow::windowWillCloseAction() {
    closeWaitingTip();
    if (otherTipWindowController_ && otherTipWindowController_->isVisible())
        otherTipWindowController_->close();
}

}  // namespace kavora
