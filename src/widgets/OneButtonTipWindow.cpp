/*
 * Lays out a message above one centred button and fills both in when a caller shows the window.
 * The label has a fixed width and a height that follows its text, and the window follows the
 * label. A click reaches the subclass through buttonClicked().
 */
#include "widgets/OneButtonTipWindow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "widgets/FlatButton.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetStyle.h"

namespace kavora {
namespace {

constexpr int kMargin = 28;
// 344 pixels: a window width of 400 less a margin of 28 on each side.
constexpr int kTextWidth = 400 - 2 * kMargin;
constexpr int kMinimumTextHeight = 64;

}  // namespace

OneButtonTipWindow::OneButtonTipWindow() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, 22);
    layout->setSpacing(20);
    // Ties the window to the layout's size hint: the user can't resize it, and it grows with the
    // label.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    box_ = new QFrame(this);
    auto* boxLayout = new QVBoxLayout(box_);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    text_ = new PlainTextLabel(box_);
    text_->setFont(style::font(14));
    text_->setTextColor(style::kTitleText);
    text_->setAlignment(Qt::AlignCenter);
    text_->setFixedWidthFittingHeight(kTextWidth, kMinimumTextHeight);
    boxLayout->addWidget(text_);
    layout->addWidget(box_);

    button_ = new FlatButton(this);
    style::stylePrimaryButton(button_);
    button_->setFixedSize(132, style::kButtonHeight);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(button_);
    row->addStretch();
    layout->addLayout(row);

    connect(button_, &FlatButton::clicked, this, [this] { buttonClicked(); });
}

void OneButtonTipWindow::showTip(const QString& message, const QString& buttonTitle,
                                 const QString& identifier) {
    showWindow();
    setFloatingLevel();
    text_->setStringValue(message);
    button_->setTitle(buttonTitle);
    button_->setIdentifier(identifier);
    // Comes last because the label takes its new height only when the text is set.
    fitToContents();
}

}  // namespace kavora
