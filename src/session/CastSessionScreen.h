#pragma once
// What cast control needs of the connected-session screen: its views in the main window, the
// waiting-room state, the session-control channel and the session's other buttons.
#include <QJsonObject>

namespace kavora {

class CastSessionScreen {
public:
    virtual ~CastSessionScreen() = default;
    // The session screen's own view becomes the main window's content again.
    virtual void showSessionView() = 0;
    // The casting screen becomes the main window's content.
    virtual void showCastingView() = 0;
    // Leaves (false) or takes on the waiting-room look.
    virtual void updateWaitingRoomRelateUI(bool waiting) = 0;
    // Leaves the waiting-room state; 0 tells the receiver ("exitWait"), 1 does so silently.
    virtual void exitWaitingRoomStatePack(int silently) = 0;
    // A JSON line on the session-control channel.
    virtual void sendSessionCommand(const QJsonObject& command) = 0;
    // The moderator's request window, closed before a tip shows.
    virtual void closeRequestWindow() {}
    virtual void closeInteractionTipWindow() {}
    virtual void setIsInviteCast(bool invited) { (void)invited; }
    // The session's Disconnect, file-share and camera buttons.
    virtual void disconnectSession() = 0;
    virtual void filrEdoreButtonClickPack() {}
    virtual void byomBtnClickPack() {}
};

}  // namespace kavora
