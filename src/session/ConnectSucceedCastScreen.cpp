#include "session/ConnectSucceedCastScreen.h"

#include "session/CastController.h"
#include "session/ConnectedSession.h"
#include "session/SessionView.h"

namespace kavora {

// The controller takes ownership of the adapter made here, and the caller owns the controller.
// Since the adapter refers back to the session, the returned object must not be used after the
// session is gone.
std::unique_ptr<CastControl> makeCastController(ConnectedSession& session,
                                                const CastDesktop& desktop) {
    return std::make_unique<CastController>(std::make_unique<ConnectSucceedCastScreen>(session),
                                            CastController::Environment::standard(desktop));
}

void ConnectSucceedCastScreen::showSessionView() {
    session_.view().showSessionView();
}

void ConnectSucceedCastScreen::showCastingView(QWidget* castView) {
    session_.view().showCastingView(castView);
}

void ConnectSucceedCastScreen::updateWaitingRoomRelateUI(bool waiting) {
    session_.moderator().updateWaitingRoomRelateUI(waiting);
}

void ConnectSucceedCastScreen::exitWaitingRoomStatePack(int notice) {
    session_.moderator().exitWaitingRoomStatePack(notice);
}

void ConnectSucceedCastScreen::sendSessionCommand(const QJsonObject& command) {
    session_.sendSessionMessage(command);
}

void ConnectSucceedCastScreen::creatWarnWindow(const QString& textKey, const QString& buttonKey,
                                               const QString& identifier) {
    session_.creatWarnWindow(textKey, buttonKey, identifier);
}

void ConnectSucceedCastScreen::showRequestTip(const QString& identifier) {
    session_.showRequestTip(identifier);
}

void ConnectSucceedCastScreen::setIsInviteCast(bool invited) {
    session_.setIsInviteCast(invited);
}

bool ConnectSucceedCastScreen::isRsFirstTime() const {
    return session_.isRsFirstTime();
}

void ConnectSucceedCastScreen::setIsRsFirstTime(bool value) {
    session_.setIsRsFirstTime(value);
}

void ConnectSucceedCastScreen::disconnectSession() {
    // Goes to the session's own disconnect, not to the method of the same name on the cast
    // controller.
    session_.cast_disConnectOperator();
}

void ConnectSucceedCastScreen::filrEdoreButtonClickPack() {
    session_.filrEdoreButtonClickPack();
}

void ConnectSucceedCastScreen::byomBtnClickPack() {
    session_.byomBtnClickPack();
}

HostPreviewWindows& ConnectSucceedCastScreen::previewWindows() {
    return session_.previewWindows();
}

SettingsMenu::Actions ConnectSucceedCastScreen::settingsMenuActions() {
    return session_.view().settingsMenuActions();
}

void ConnectSucceedCastScreen::setStartPreviewFlag() {
    session_.setStartPreviewFlag();
}

}  // namespace kavora
