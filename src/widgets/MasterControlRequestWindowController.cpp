/*
 * Asks a question with a confirm and a cancel button and reports the answer as a notification.
 * creatRequestWindow sets the message and stores an identifier on the confirm button; a click on
 * either button goes through answer, which reads that identifier to decide whether to post, then
 * closes the window. The shared window is refilled for each request, so the latest identifier
 * governs both buttons.
 */
#include "widgets/MasterControlRequestWindowController.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "platform/NotificationCenter.h"
#include "widgets/FlatButton.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetNotifications.h"
#include "widgets/WidgetStyle.h"

namespace kavora {
namespace {

constexpr int kMargin = 28;
// 420 less both margins leaves 364 for the text. The button row needs less, 2 * 132 + 16 = 280, so
// the text sets the window's width.
constexpr int kTextWidth = 420 - 2 * kMargin;
constexpr int kMinimumTextHeight = 64;

}  // namespace

MasterControlRequestWindowController*
MasterControlRequestWindowController::sharedInteractionTipWindow() {
    return sharedWindow<MasterControlRequestWindowController>();
}

MasterControlRequestWindowController::MasterControlRequestWindowController() {
    setObjectName(QStringLiteral("MasterControlRequestWindowController"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, 22);
    layout->setSpacing(18);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    text_ = new PlainTextLabel(this);
    text_->setObjectName(QStringLiteral("masterConReq_multiText"));
    text_->setFont(style::font(14));
    text_->setTextColor(style::kTitleText);
    text_->setAlignment(Qt::AlignCenter);
    // The width is fixed and the height follows the message, but a short one still gets 64 pixels,
    // which keeps the window from collapsing around a single line.
    text_->setFixedWidthFittingHeight(kTextWidth, kMinimumTextHeight);
    layout->addWidget(text_);

    line_ = new QFrame(this);
    line_->setObjectName(QStringLiteral("masterConReq_horizontalLine"));
    line_->setFrameShape(QFrame::HLine);
    line_->setFixedHeight(1);
    // A plain horizontal QFrame line is drawn in the WindowText colour, so the border colour goes
    // into that role, on a copy of the palette that is then set back.
    QPalette linePalette = line_->palette();
    linePalette.setColor(QPalette::WindowText, style::kBorder);
    line_->setPalette(linePalette);
    layout->addWidget(line_);

    cancel_ = new FlatButton(localizedString(QStringLiteral("CancelButton")), this);
    cancel_->setObjectName(QStringLiteral("masterConReq_cancelButton"));
    style::styleSecondaryButton(cancel_);
    confirm_ = new FlatButton(localizedString(QStringLiteral("ConfirmButton")), this);
    confirm_->setObjectName(QStringLiteral("masterConReq_confirmButton"));
    style::stylePrimaryButton(confirm_);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    // This stretch and the one after the buttons share the spare width, which centres the pair.
    row->addStretch();
    for (FlatButton* b : {cancel_, confirm_}) {
        b->setFixedSize(132, style::kButtonHeight);
        row->addWidget(b);
    }
    row->addStretch();
    layout->addLayout(row);

    connect(confirm_, &FlatButton::clicked, this,
            [this] { masterConReq_confirmButtonClickAction(); });
    connect(cancel_, &FlatButton::clicked, this,
            [this] { masterConReq_cancelButtonClickAction(); });
}

QString MasterControlRequestWindowController::confirmIdentifier() const {
    return confirm_->identifier();
}

void MasterControlRequestWindowController::creatRequestWindow(
    const QString& message, const QString& confirmButtonIdentify) {
    showWindow();
    setFloatingLevel();
    text_->setStringValue(message);
    confirm_->setIdentifier(confirmButtonIdentify);
    // An invitation gets its own pair of titles. Any other identifier leaves the titles as they
    // stand; restoreButtonTitles puts the general pair back.
    if (confirmButtonIdentify == QLatin1String(kCastServerInviteCast)) {
        confirm_->setTitle(localizedString(QStringLiteral("ConfirmButton_Invitate")));
        cancel_->setTitle(localizedString(QStringLiteral("CancelButton_Invitate")));
    }
    // Comes last because the message and the titles decide the size, and the window is already on
    // screen with its former one.
    fitToContents();
}

// Sets the same two strings the constructor gave the buttons; the identifier and the message are
// left alone.
void MasterControlRequestWindowController::restoreButtonTitles() {
    confirm_->setTitle(localizedString(QStringLiteral("ConfirmButton")));
    cancel_->setTitle(localizedString(QStringLiteral("CancelButton")));
}

// Both buttons end here and differ in the notification they pass. It is posted just for the cast
// invitation; with another identifier, confirm and cancel alike simply close the window.
void MasterControlRequestWindowController::answer(const char* notification) {
    if (confirmIdentifier() == QLatin1String(kCastServerInviteCast))
        NotificationCenter::defaultCenter().post(QString::fromLatin1(notification));
    close();
}

void MasterControlRequestWindowController::masterConReq_confirmButtonClickAction() {
    KVLogInfo("<masterConReq_confirmButtonClickAction> masterConReqWindow close!");
    answer(kConfirmInviteCast);
}

void MasterControlRequestWindowController::masterConReq_cancelButtonClickAction() {
    KVLogInfo("<masterConReq_cancelButtonClickAction> masterConReqWindow close!");
    answer(kCancelInviteCast);
}

}  // namespace kavora
