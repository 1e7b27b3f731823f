/*
 * Builds and runs the shared tip window shown when a connection fails. The caller gives
 * showWithIdentifier the reason for the tip, which is stored as the link button's identifier. A
 * click on the link or a release of Return both lead to reEnterButtonClickAction, which closes the
 * tip and hands that identifier to ConnectWindowActions::reEnter, whose answer decides whether the
 * password window opens.
 */
#include "discovery/PinOrIpFailWindowController.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/LocalizedText.h"
#include "discovery/ConnectWindowActions.h"
#include "discovery/EnterPinWindowController.h"
#include "platform/BundleInfo.h"
#include "widgets/KeyCodes.h"
#include "widgets/LLCustomBtn.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetStyle.h"

namespace kavora {
namespace {

// A red circle with an exclamation mark.
QPixmap failureImage(int size) {
    // Twice the pixels at a device pixel ratio of 2, so the drawing below is in points and stays
    // sharp on high-density screens. For size 48 the image is 96 pixels wide, the circle 44 points
    // across and the bar 4.8 points wide.
    QImage image(size * 2, size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style::kErrorText);
    painter.drawEllipse(QRectF(2, 2, size - 4, size - 4));
    painter.setBrush(Qt::white);
    const double w = size / 10.0;
    painter.drawRoundedRect(QRectF(size / 2.0 - w / 2, size * 0.22, w, size * 0.38), w / 2, w / 2);
    painter.drawEllipse(QRectF(size / 2.0 - w * 0.65, size * 0.66, w * 1.3, w * 1.3));
    return QPixmap::fromImage(image);
}

}  // namespace

PinOrIpFailWindowController* PinOrIpFailWindowController::sharedInteractionTipWindow() {
    return sharedWindow<PinOrIpFailWindowController>();
}

PinOrIpFailWindowController::PinOrIpFailWindowController() {
    setTitleHidden(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(style::kWindowMargin, 28, style::kWindowMargin, 22);
    layout->setSpacing(14);
    // The layout fixes the window to its size hint, so the user cannot resize it and it follows
    // the height of the tip text.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    imageView_ = new QLabel(this);
    imageView_->setPixmap(failureImage(48));
    imageView_->setAlignment(Qt::AlignCenter);
    layout->addWidget(imageView_);

    tips_ = new PlainTextLabel(localizedString(QStringLiteral("PinOripFail_tips")), this);
    tips_->setFont(style::font(14));
    tips_->setTextColor(style::kTitleText);
    tips_->setAlignment(Qt::AlignCenter);
    tips_->setFixedWidthFittingHeight(320, 40);
    layout->addWidget(tips_);

    reEnterButton_ = new LLCustomBtn(this);
    reEnterButton_->setDefaultTitle(localizedString(QStringLiteral("PinOripFail_ReEnterButton")));
    reEnterButton_->setDefaultFont(style::font(16));
    reEnterButton_->setDefaultTitleColor(Qt::red);
    reEnterButton_->setTextAlignment(LLCustomBtn::kCentered);
    reEnterButton_->setTextUnderLineStyle(LLCustomBtn::kUnderline);
    reEnterButton_->setIsHandCursor(true);
    reEnterButton_->setFixedSize(320, 28);
    layout->addWidget(reEnterButton_);

    connect(reEnterButton_, &LLCustomBtn::clicked, this, [this] { reEnterButtonClickAction(); });
}

void PinOrIpFailWindowController::showWithIdentifier(const QString& reEnterIdentifier,
                                                     bool hideTitle) {
    showWindow();
    setFloatingLevel();
    // Set at each showing because the window is shared: without it the link would still act on the
    // reason of the previous failure.
    reEnterButton_->setIdentifier(reEnterIdentifier);
    setTitleHidden(hideTitle);
}

void PinOrIpFailWindowController::setTitleHidden(bool hidden) {
    // The title text is itself the state: isTitleHidden reports true when it is empty, so setting
    // a window title elsewhere would change that answer.
    setWindowTitle(hidden ? QString() : QString::fromLatin1(kBundleName));
}

void PinOrIpFailWindowController::reEnterButtonClickAction() {
    close();
    // enterPinWindow_ is set only when reEnter returns true; until then enterPinWindowController()
    // returns null.
    if (ConnectWindowActions::reEnter(reEnterButton_->identifier())) {
        enterPinWindow_ = EnterPinWindowController::sharedInteractionTipWindow();
        enterPinWindow_->showWindow();
    }
}

void PinOrIpFailWindowController::keyReleaseEvent(QKeyEvent* event) {
    // Releases made by auto-repeat are passed over, so holding Return down acts once, when the key
    // really comes up. Other keys go on to the base class.
    if (!event->isAutoRepeat() && isReturnKey(*event)) {
        reEnterButtonClickAction();
        return;
    }
    TipWindow::keyReleaseEvent(event);
}

}  // namespace kavora
