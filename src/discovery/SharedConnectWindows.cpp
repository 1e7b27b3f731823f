/*
 * Carries out the handshake's window requests by passing each one to the shared window that serves
 * it, fetched through that window's static accessor at every call. Nothing is stored here: the
 * visibility questions are answered by the window itself, so they stay right when the user closes
 * it directly.
 */
#include "discovery/SharedConnectWindows.h"

#include "discovery/ConnectTipWindowController.h"
#include "discovery/EnterPinWindowController.h"
#include "discovery/PinOrIpFailWindowController.h"
#include "discovery/PinOrIpTimeoutWindowController.h"
#include "widgets/MasterControlWarnWindowController.h"

namespace kavora {

void SharedConnectWindows::createConnectTipWindow(const QString& text, const QString& buttonTitle,
                                                  const QString& buttonIdentifier,
                                                  ConnectTipOperator* delegate) {
    ConnectTipWindowController::sharedConnectTipWindow()->createConnectTipWindow(
        text, buttonTitle, buttonIdentifier, delegate);
}

// Closes the tip only when it is showing, so a caller may ask for this at any time without running
// the window's close handling for a hidden tip.
void SharedConnectWindows::closeConnectTip() {
    ConnectTipWindowController* tip = ConnectTipWindowController::sharedConnectTipWindow();
    if (tip->isVisible()) tip->close();
}

bool SharedConnectWindows::isConnectTipVisible() const {
    return ConnectTipWindowController::sharedConnectTipWindow()->isVisible();
}

void SharedConnectWindows::showEnterPinWindow(const QString& title) {
    EnterPinWindowController::sharedInteractionTipWindow()->showWithTitle(title);
}

bool SharedConnectWindows::isEnterPinWindowVisible() const {
    return EnterPinWindowController::sharedInteractionTipWindow()->isVisible();
}

void SharedConnectWindows::showPinOrIpFailWindow(const QString& reEnterIdentifier, bool hideTitle) {
    PinOrIpFailWindowController::sharedInteractionTipWindow()->showWithIdentifier(reEnterIdentifier,
                                                                                  hideTitle);
}

void SharedConnectWindows::showPinOrIpTimeoutWindow() {
    PinOrIpTimeoutWindowController::sharedInteractionTipWindow()->showWindow();
}

// The two tips are separate windows and either, both or neither may be up, so each is tested and
// closed on its own.
void SharedConnectWindows::closeFailureTips() {
    PinOrIpFailWindowController* fail = PinOrIpFailWindowController::sharedInteractionTipWindow();
    if (fail->isVisible()) fail->close();
    PinOrIpTimeoutWindowController* timeout =
        PinOrIpTimeoutWindowController::sharedInteractionTipWindow();
    if (timeout->isVisible()) timeout->close();
}

void SharedConnectWindows::runWarnWindowModal(const QString& text, const QString& buttonTitle,
                                              const QString& buttonIdentifier) {
    MasterControlWarnWindowController* warning =
        MasterControlWarnWindowController::sharedInteractionTipWindow();
    // The window is shared and may still hold the text and button of an earlier warning, so it is
    // filled before the modal run begins.
    warning->creatWarnWindow(text, buttonTitle, buttonIdentifier);
    warning->runModal();
}

bool SharedConnectWindows::isWarnWindowVisible() const {
    return MasterControlWarnWindowController::sharedInteractionTipWindow()->isVisible();
}

}  // namespace kavora
