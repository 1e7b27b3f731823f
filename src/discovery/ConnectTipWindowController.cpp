/*
 * Builds and runs the one shared connecting tip, whose content each caller fills in anew. A
 * caller's button identifier and delegate are kept until Cancel is clicked, when both go to
 * ConnectWindowActions to find the screen to tell. Closing is reported separately, through the
 * window's own signal, so a cancelled tip sends two messages: first the cancel, then the close.
 */
#include "discovery/ConnectTipWindowController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "discovery/ConnectWindowActions.h"
#include "widgets/FlatButton.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetStyle.h"

namespace kavora {

ConnectTipWindowController* ConnectTipWindowController::sharedConnectTipWindow() {
    return sharedWindow<ConnectTipWindowController>();
}

ConnectTipWindowController::ConnectTipWindowController() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(style::kWindowMargin, 28, style::kWindowMargin, 22);
    layout->setSpacing(16);
    // The window follows the layout's size hint, so it cannot be resized by hand and changes with
    // the message and the button.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    indicator_ = new CircularProgressIndicator(this);
    indicator_->setFixedSize(36, 36);
    auto* spinnerRow = new QHBoxLayout;
    spinnerRow->addStretch();
    spinnerRow->addWidget(indicator_);
    spinnerRow->addStretch();
    layout->addLayout(spinnerRow);

    tipLabel_ = new PlainTextLabel(this);
    tipLabel_->setFont(style::font(14));
    tipLabel_->setTextColor(style::kTitleText);
    tipLabel_->setAlignment(Qt::AlignCenter);
    tipLabel_->setFixedWidthFittingHeight(300, 40);
    layout->addWidget(tipLabel_);

    cancelButton_ = new FlatButton(this);
    style::styleSecondaryButton(cancelButton_);
    cancelButton_->setFixedSize(132, style::kButtonHeight);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(cancelButton_);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);

    connect(cancelButton_, &FlatButton::clicked, this,
            [this] { connectTip_cancelButtonClickAction(); });
    // Hooked to the window's signal and not to the button, so that a close asked for by code is
    // reported like one from Cancel.
    connect(this, &TipWindow::windowWillClose, this, [this] { afterCloseWindowPack(); });
}

void ConnectTipWindowController::createConnectTipWindow(const QString& message,
                                                        const QString& buttonTittle,
                                                        const QString& buttonIdentify,
                                                        ConnectTipOperator* delegate) {
    showWindow();
    setFloatingLevel();
    tipLabel_->setStringValue(message);
    cancelButton_->setTitle(buttonTittle);
    cancelButton_->setIdentifier(buttonIdentify);
    indicator_->startAnimation();
    delegate_ = delegate;
    // Comes last because the message and title set above decide the size needed.
    fitToContents();
}

void ConnectTipWindowController::connectTip_cancelButtonClickAction() {
    // The screen is told before the tip closes, because closing makes both screens drop their
    // command sockets. The identifier is read at the click, so it belongs to the latest caller.
    ConnectWindowActions::connectTipCancelled(cancelButton_->identifier(), delegate_);
    close();
}

void ConnectTipWindowController::afterCloseWindowPack() {
    ConnectWindowActions::connectTipDidClose();
}

}  // namespace kavora
