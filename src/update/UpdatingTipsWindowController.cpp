/*
 * Builds a one-row window, spinner then text, and keeps the spinner's timer in step with it.
 * showTip shows the window, makes it float and starts the spinner; stopModalAction halts the
 * spinner before the base class does its part.
 */
#include "update/UpdatingTipsWindowController.h"

#include <QHBoxLayout>

#include "core/LocalizedText.h"
#include "widgets/CircularProgressIndicator.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetStyle.h"

namespace kavora {

UpdatingTipsWindowController* UpdatingTipsWindowController::sharedUpdatingTipsWindow() {
    return sharedWindow<UpdatingTipsWindowController>();
}

UpdatingTipsWindowController::UpdatingTipsWindowController() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(style::kWindowMargin, 20, style::kWindowMargin, 20);
    layout->setSpacing(14);
    // The window takes its size from the layout, so it fits the label's height at this width and
    // cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    indicator_ = new CircularProgressIndicator(this);
    indicator_->setFixedSize(28, 28);
    layout->addWidget(indicator_);
    label_ = new PlainTextLabel(this);
    label_->setFont(style::font(14));
    label_->setTextColor(style::kTitleText);
    label_->setFixedWidthFittingHeight(240);
    label_->setStringValue(localizedString(QStringLiteral("Update_UpdatingTips")));
    layout->addWidget(label_);
}

void UpdatingTipsWindowController::showTip() {
    showWindow();
    setFloatingLevel();
    indicator_->startAnimation();
}

void UpdatingTipsWindowController::stopModalAction() {
    // Stopped first, so the repaint timer does not go on ticking behind a tip that is done.
    indicator_->stopAnimation();
    TipWindow::stopModalAction();
}

}  // namespace kavora
