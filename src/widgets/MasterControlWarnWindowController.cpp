/*
 * Shows a message in a shared tip window and turns its button, or a released Return key, into a
 * notification chosen by the button's identifier. creatWarnWindow stores that identifier on the
 * button; the confirm action reads it back, looks it up in a table, posts the match and closes. An
 * identifier outside the table posts nothing, and the window still closes.
 */
#include "widgets/MasterControlWarnWindowController.h"

#include <QKeyEvent>

#include "core/Logger.h"
#include "platform/NotificationCenter.h"
#include "widgets/FlatButton.h"
#include "widgets/KeyCodes.h"
#include "widgets/ModalSession.h"
#include "widgets/WidgetNotifications.h"

namespace kavora {
namespace {

// The table holds bare pointers, so both strings must live as long as it does. They are read as
// Latin-1.
struct Withdrawal {
    const char* identifier;
    const char* notification;
};
// Compared in this order; the first match is posted.
const Withdrawal kWithdrawals[] = {
    {kCastInitiativeRequest, kIniativeCancelRequestCast},
    {kIfpInitiativeRequest, kIniativeCancelRequestIfp},
    {kCastInitiativeFullScreen, kIniativeCancelFullScreen},
    {kFilrEdoreInitiativeRequest, kIniativeCancelRequestFilrEdore},
};

}  // namespace

MasterControlWarnWindowController* MasterControlWarnWindowController::sharedInteractionTipWindow() {
    return sharedWindow<MasterControlWarnWindowController>();
}

void MasterControlWarnWindowController::creatWarnWindow(const QString& message,
                                                        const QString& buttonTittle,
                                                        const QString& buttonIdentify) {
    showTip(message, buttonTittle, buttonIdentify);
}

void MasterControlWarnWindowController::masterConWarn_buttonClickAction() {
    enterConfirmButtonClickAction();
}

void MasterControlWarnWindowController::enterConfirmButtonClickAction() {
    const QString identifier = button_->identifier();
    for (const Withdrawal& w : kWithdrawals) {
        if (identifier == QLatin1String(w.identifier)) {
            NotificationCenter::defaultCenter().post(QString::fromLatin1(w.notification));
            break;
        }
    }
    close();
    KVLogInfo("<masterConWarn_buttonClickAction> masterConWarnWindow close!");
}

void MasterControlWarnWindowController::keyReleaseEvent(QKeyEvent* event) {
    // A held key can also send repeated releases; skipping them keeps one long press from
    // confirming more than once.
    if (event->isAutoRepeat()) return;
    KVSysLog("MasterControlWarnWindowController enterKey:{}", loggedKeyCode(*event));
    if (isReturnKey(*event)) enterConfirmButtonClickAction();
}

void MasterControlWarnWindowController::stopModalAction() {
    // The window may be on screen without a modal run, and then there is nothing to stop.
    if (!modalSession().isRunningModal(this)) return;
    modalSession().stopModal(this);
    KVSysLog("here enter masterControlWarnWindow stop modal");
}

}  // namespace kavora
