/*
 * Builds the column that prompt windows share and leaves the texts, the extra content and the
 * meaning of the two buttons to the derived class. The constructor creates the widgets with title
 * and text unset; a derived class fills them in and may call addContent, which works from an
 * insertion index recorded here. Clicks come back through the two pure virtual handlers.
 */
#include "widgets/PromptWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "widgets/FlatButton.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetStyle.h"

namespace kavora {
namespace {

constexpr int kMargin = 32;

}  // namespace

PromptWindow::PromptWindow(const QImage& picture, const QString& secondaryTitle,
                           const QString& primaryTitle) {
    auto* layout = layout_ = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, 28, kMargin, 24);
    layout->setSpacing(0);
    // The window takes the layout's size hint and follows it: a longer text or an added widget
    // resizes it, the user cannot.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    picture_ = new QLabel(this);
    picture_->setPixmap(QPixmap::fromImage(picture));
    picture_->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture_);
    layout->addSpacing(14);

    title_ = new PlainTextLabel(this);
    title_->setFont(style::font(16, true));
    title_->setTextColor(style::kTitleText);
    title_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    title_->setFixedWidthFittingHeight(kContentWidth);
    layout->addWidget(title_);
    layout->addSpacing(8);

    text_ = new PlainTextLabel(this);
    text_->setFont(style::font(13));
    text_->setTextColor(style::kBodyText);
    text_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    text_->setFixedWidthFittingHeight(kContentWidth);
    layout->addWidget(text_);
    // Five items so far (picture, gap, title, gap, text), so the index is 5, just before the gap
    // above the buttons.
    contentEnd_ = layout->count();
    layout->addSpacing(22);

    secondary_ = new FlatButton(secondaryTitle, this);
    style::styleSecondaryButton(secondary_);
    secondary_->setFixedSize(140, style::kButtonHeight);
    primary_ = new FlatButton(primaryTitle, this);
    style::stylePrimaryButton(primary_);
    primary_->setFixedSize(140, style::kButtonHeight);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch();
    row->addWidget(secondary_);
    row->addWidget(primary_);
    row->addStretch();
    layout->addLayout(row);

    connect(primary_, &FlatButton::clicked, this, [this] { primaryClicked(); });
    connect(secondary_, &FlatButton::clicked, this, [this] { secondaryClicked(); });
}

void PromptWindow::addContent(QWidget* widget, int spaceAbove) {
    // A call takes two slots: the first puts its gap at 5 and its widget at 6 and leaves 7 for the
    // next, so widgets keep the order of the calls.
    layout_->insertSpacing(contentEnd_++, spaceAbove);
    layout_->insertWidget(contentEnd_++, widget);
}

}  // namespace kavora
