#pragma once
// The shared permission window: says what is missing and leads to what allows it. The open
// button's identifier tells which: "getPermission_remoteControl" the remote-control consent,
// "getPermission_captureScreen" the screen-capture settings; any other opens nothing. Where the
// desktop has nothing to open, the open button is not shown.
#include <QString>

#include "widgets/PromptWindow.h"

namespace kavora {

inline constexpr char kGetPermissionRemoteControl[] = "getPermission_remoteControl";
inline constexpr char kGetPermissionCaptureScreen[] = "getPermission_captureScreen";

class GetPermissionWindowController : public PromptWindow {
    Q_OBJECT
public:
    static GetPermissionWindowController* sharedGetPermissionWindow();

    QLabel* getPermission_imageView() const { return picture_; }
    PlainTextLabel* getPermission_title() const { return title_; }
    PlainTextLabel* getPermission_text() const { return text_; }
    FlatButton* getPermission_openButton() const { return primary_; }
    FlatButton* getPermission_closeButton() const { return secondary_; }

    // Shows the window floating with a title, a text and the open button's identifier.
    void creatGetPermissionWindow(const QString& title, const QString& text,
                                  const QString& openbuttonIdentify);
    // The two uses: the screen cannot be captured; remote control may not drive the desktop.
    void showCaptureScreenPermission();
    void showRemoteControlPermission();

    void getPermission_openButtonClickAction();
    void getPermission_denyButtonClickAction();

protected:
    void primaryClicked() override { getPermission_openButtonClickAction(); }
    void secondaryClicked() override { getPermission_denyButtonClickAction(); }

private:
    static QString displayText();
    friend GetPermissionWindowController* sharedWindow<GetPermissionWindowController>();
    GetPermissionWindowController();
};

}  // namespace kavora
