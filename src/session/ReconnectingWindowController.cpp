/*
 * Fills a shared one-button tip window with the current attempt and passes its button's click on
 * to the delegate.
 */
#include "session/ReconnectingWindowController.h"

#include "core/LocalizedText.h"
#include "widgets/FlatButton.h"
#include "widgets/PlainTextLabel.h"

namespace kavora {

ReconnectingWindowController* ReconnectingWindowController::sharedReconnectingWindow() {
    return sharedWindow<ReconnectingWindowController>();
}

ReconnectingWindowController::ReconnectingWindowController() {
    setWindowTitle(localizedString(QStringLiteral("Reconnect_windowTitle")));
}

void ReconnectingWindowController::showAttempt(int attempt, int total) {
    showTip(localizedFormat(QStringLiteral("Reconnect_tipContext"),
                            {QString::number(attempt), QString::number(total)}),
            localizedString(QStringLiteral("CancelButton")),
            QStringLiteral("%1_reconnect").arg(attempt));
}

void ReconnectingWindowController::reconnecting_cancelButtonClickAction() {
    // The window closes before the delegate runs, so a delegate that calls showAttempt() again is
    // not undone by a later close(). The delegate is a raw pointer: it must be cleared before its
    // object dies.
    close();
    if (reconnectingWindowDelegate_) reconnectingWindowDelegate_->reconnecting_cancelButtonClick();
}

}  // namespace kavora
