#pragma once
// What cast control needs of its session: the session screen and the casting screen in the
// main window, the moderator's tips and waiting room, the session-control channel, the
// session's other buttons and the receiver-screen windows it keeps.
#include <QJsonObject>
#include <QString>

#include "widgets/SettingsMenu.h"

class QWidget;

namespace kavora {

class HostPreviewWindows;

class CastSessionScreen {
public:
    virtual ~CastSessionScreen() = default;
    // The session screen's own view becomes the main window's content again.
    virtual void showSessionView() = 0;
    // The casting screen becomes the main window's content.
    virtual void showCastingView(QWidget* castView) = 0;
    // Takes on (true) or leaves the waiting-room look.
    virtual void updateWaitingRoomRelateUI(bool waiting) = 0;
    // Leaves the waiting-room state; 0 tells the receiver ("exitWait"), 1 does so silently.
    virtual void exitWaitingRoomStatePack(int notice) = 0;
    // A JSON line on the session-control channel.
    virtual void sendSessionCommand(const QJsonObject& command) = 0;
    // The shared tip window with localized texts (the request window closed first), and the
    // request tip that also starts the moderator's time limit.
    virtual void creatWarnWindow(const QString& textKey, const QString& buttonKey,
                                 const QString& identifier) = 0;
    virtual void showRequestTip(const QString& identifier) = 0;
    // Whether the current cast answers the receiver's invitation.
    virtual void setIsInviteCast(bool invited) = 0;
    // Whether the screen-capture question has not been asked yet ("rsAskFirstTime").
    virtual bool isRsFirstTime() const = 0;
    virtual void setIsRsFirstTime(bool value) = 0;
    // The session's Disconnect, file-share and camera buttons.
    virtual void disconnectSession() = 0;
    virtual void filrEdoreButtonClickPack() = 0;
    virtual void byomBtnClickPack() = 0;
    // The receiver-screen windows (both let go when one closes), and the mark of a fresh start.
    virtual HostPreviewWindows& previewWindows() = 0;
    virtual void setStartPreviewFlag() = 0;
    // What the casting screen's gear menu's About, sender-name and Log items do.
    virtual SettingsMenu::Actions settingsMenuActions() = 0;
};

}  // namespace kavora
