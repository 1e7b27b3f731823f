/*
 * Builds the common layout of the prompts and lets them show one at a time. A prompt asked for
 * while another is visible joins a shared queue, and the windowWillClose handler set up in the
 * constructor presents the next one. Subclasses fill in the texts, add widgets with addContent()
 * and react to the two buttons.
 */
#include "widgets/PromptWindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "widgets/FlatButton.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetStyle.h"

namespace kavora {
namespace {

constexpr int kMargin = 32;

// The prompt that shows, and those that wait for it, in the order they were asked (main thread).
struct PromptQueue {
    // QPointer turns null when its window is destroyed, so a dead prompt neither blocks the queue
    // nor gets shown.
    QPointer<PromptWindow> shown;
    std::vector<QPointer<PromptWindow>> waiting;
};
PromptQueue& queue() {
    static PromptQueue q;
    return q;
}

}  // namespace

bool PromptWindow::isShownOrWaiting() const {
    const PromptQueue& q = queue();
    // The visibility check matters because a window hidden without closing would still be recorded
    // here.
    if (q.shown == this && isVisible()) return true;
    return std::any_of(q.waiting.begin(), q.waiting.end(),
                       [this](const QPointer<PromptWindow>& w) { return w == this; });
}

// With A visible, asking B, C and B again leaves B, C waiting: a repeated request keeps its first
// place. Asking again for the visible prompt presents it anew, centred and raised.
void PromptWindow::showPrompt() {
    PromptQueue& q = queue();
    if (q.shown && q.shown != this && q.shown->isVisible()) {
        if (!isShownOrWaiting()) q.waiting.emplace_back(this);
        return;
    }
    present();
}

void PromptWindow::present() {
    queue().shown = this;
    setFloatingLevel();
    // The size must be settled before the move, which centres by width() and height().
    adjustSize();
    // Centred on the screen: the main window may be minimised while a cast starts.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    activateWindow();
}

void PromptWindow::closePrompts() {
    PromptQueue& q = queue();
    // Emptied before the close, whose windowWillClose handler would otherwise present the next
    // waiting prompt.
    q.waiting.clear();
    if (q.shown && q.shown->isVisible()) q.shown->close();
    q.shown = nullptr;
}

PromptWindow::PromptWindow(const QImage& picture, const QString& secondaryTitle,
                           const QString& primaryTitle) {
    auto* layout = layout_ = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, 28, kMargin, 24);
    layout->setSpacing(0);
    // The window follows its layout's size: it grows with longer texts or added widgets, and the
    // user cannot resize it.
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
    // Five items stand before this point (picture, gap, title, gap, text), so the first
    // addContent() puts its gap at 5 and its widget at 6, leaving 7 for the next.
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

    // The virtuals are called at click time, when the subclass is fully constructed.
    connect(primary_, &FlatButton::clicked, this, [this] { primaryClicked(); });
    connect(secondary_, &FlatButton::clicked, this, [this] { secondaryClicked(); });
    // The next waiting prompt shows once this one has closed.
    connect(this, &TipWindow::windowWillClose, this, [this] {
        PromptQueue& q = queue();
        // Closing a prompt that is not the current one must not advance the queue.
        if (q.shown != this) return;
        q.shown = nullptr;
        while (!q.waiting.empty()) {
            QPointer<PromptWindow> next = q.waiting.front();
            // Removed before it is presented, so that a prompt is not both shown and waiting.
            q.waiting.erase(q.waiting.begin());
            if (next) {
                next->present();
                return;
            }
        }
    });
}

void PromptWindow::addContent(QWidget* widget, int spaceAbove) {
    layout_->insertSpacing(contentEnd_++, spaceAbove);
    layout_->insertWidget(contentEnd_++, widget);
}

}  // namespace kavora
