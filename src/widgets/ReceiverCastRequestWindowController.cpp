/*
 * Holds one pending callback and makes sure it is called at most once: by a button, by the window
 * closing, or by a newer question taking its place.
 */
#include "widgets/ReceiverCastRequestWindowController.h"

#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetIcons.h"

namespace kavora {

ReceiverCastRequestWindowController*
ReceiverCastRequestWindowController::sharedReceiverCastRequestWindow() {
    return sharedWindow<ReceiverCastRequestWindowController>();
}

ReceiverCastRequestWindowController::ReceiverCastRequestWindowController()
    : PromptWindow(icons::permissionImage(56), localizedString(QStringLiteral("ReceiverCast_Deny")),
                   localizedString(QStringLiteral("ReceiverCast_Allow"))) {
    text_->setStringValue(localizedString(QStringLiteral("ReceiverCast_Text")));
    connect(this, &TipWindow::windowWillClose, this, [this] { answer(false); });
}

void ReceiverCastRequestWindowController::ask(const QString& receiverName,
                                              std::function<void(bool allowed)> answer) {
    // Must come before the new callback is stored, or the new asker would get this refusal. The
    // parameter hides the method's name, hence this->.
    this->answer(false);
    answer_ = std::move(answer);
    title_->setStringValue(localizedFormat(QStringLiteral("ReceiverCast_Title"), {receiverName}));
    showPrompt();
}

void ReceiverCastRequestWindowController::primaryClicked() {
    // Answering precedes close(), whose windowWillClose handler would otherwise report a refusal
    // first.
    answer(true);
    close();
}

void ReceiverCastRequestWindowController::secondaryClicked() {
    answer(false);
    close();
}

void ReceiverCastRequestWindowController::answer(bool allowed) {
    // The member is emptied before the call, so a callback that asks anew or closes the window
    // cannot be run twice.
    if (auto pending = std::exchange(answer_, nullptr)) {
        KVLogInfo("the receiver's own cast {} by the user", allowed ? "allowed" : "refused");
        pending(allowed);
    }
}

}  // namespace kavora
