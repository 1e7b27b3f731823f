#pragma once
// What a session needs of its screen (ConnectSucceedViewController in the application): the
// receiver's identity and the session's pictures on it, the main window's pages, and the shared
// tip and permission windows. The session decides; the screen only shows. Main thread only.
#include <QString>

#include "widgets/SettingsMenu.h"

class QWidget;

namespace kavora {

class SessionView {
public:
    virtual ~SessionView() = default;

    // The receiver's name as it reports itself (plain text, also on the casting screen).
    virtual void showReceiverName(const QString& name) = 0;
    // Whether the receiver offers the preview of its screen: the preview button shows and the
    // Cast button takes its place beside it, or the Cast button stands alone in the middle.
    virtual void showPreviewChoice(bool preview) = 0;
    // The link-quality icon.
    virtual void setSignalImage(const QString& imageName) = 0;
    // The camera button's picture and whether it can be pressed.
    virtual void setCameraButtons(const QString& imageName, bool enabled) = 0;
    virtual bool isCameraButtonEnabled() const = 0;

    // The session screen becomes the main window's content again / the casting screen does.
    virtual void showSessionView() = 0;
    virtual void showCastingView(QWidget* castView) = 0;
    // The main window to the front, focused.
    virtual void bringWindowToFront() = 0;
    // The main window takes mouse events again (a cast may have blocked them).
    virtual void releaseWindowMouse() = 0;

    // The shared tip window with the localized texts of these keys; whether it shows; closing
    // it and the permission window.
    virtual void showTip(const QString& textKey, const QString& buttonKey,
                         const QString& identifier) = 0;
    virtual bool isTipWindowVisible() const = 0;
    virtual void closeTipWindow() = 0;
    virtual void closePermissionWindow() = 0;
    // The identifier on the tip window's button: of the tip last shown, visible or not.
    virtual QString tipIdentifier() const = 0;

    // The moderator's request window with a message (plain text) and its confirm button's
    // identifier; the invitation's identifier gives the buttons the invitation's titles.
    virtual void showRequestWindow(const QString& text, const QString& identifier) = 0;
    virtual void closeRequestWindow() = 0;
    // The confirm button's identifier, as last set (also while the window is closed).
    virtual QString requestWindowIdentifier() const = 0;
    // The buttons' titles "ConfirmButton" and "CancelButton" again.
    virtual void restoreRequestWindowTitles() = 0;
    // The gear menu closes if it is open.
    virtual void closeSettingsMenu() = 0;
    // What the gear menu's About, sender-name and Log items do (also on the casting screen).
    virtual SettingsMenu::Actions settingsMenuActions() = 0;
};

}  // namespace kavora
