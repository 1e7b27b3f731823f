/*
 * Fills the shared prompt with a missing permission's title and text, and opens the matching
 * settings when asked. The two show methods choose the words and pass an identifier to
 * creatGetPermissionWindow, which stores it on the primary button. The click handler reads it back
 * from there and maps it through paneFor, the same function that decided whether the button was
 * visible.
 */
#include "widgets/GetPermissionWindowController.h"

#include <optional>

#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "platform/BundleInfo.h"
#include "widgets/FlatButton.h"
#include "widgets/PermissionUtils.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetIcons.h"

namespace kavora {
namespace {

// An unknown identifier gives no pane, which hides the open button and leaves its action with
// nothing to open. A new permission needs its case here.
std::optional<SettingsPane> paneFor(const QString& identifier) {
    if (identifier == QLatin1String(kGetPermissionRemoteControl))
        return SettingsPane::Accessibility;
    if (identifier == QLatin1String(kGetPermissionCaptureScreen))
        return SettingsPane::ScreenCapture;
    return std::nullopt;
}

}  // namespace

GetPermissionWindowController* GetPermissionWindowController::sharedGetPermissionWindow() {
    return sharedWindow<GetPermissionWindowController>();
}

GetPermissionWindowController::GetPermissionWindowController()
    : PromptWindow(icons::permissionImage(56),
                   localizedString(QStringLiteral("CancelButton_Invitate")),
                   localizedString(QStringLiteral("GetPermission_OpenButtonTitle"))) {}

void GetPermissionWindowController::creatGetPermissionWindow(const QString& title,
                                                             const QString& text,
                                                             const QString& openbuttonIdentify) {
    title_->setStringValue(title);
    text_->setStringValue(text);
    // The window is shared, so each call must replace the identifier; a stale one would send the
    // button to the previous permission's settings.
    primary_->setIdentifier(openbuttonIdentify);
    const std::optional<SettingsPane> pane = paneFor(openbuttonIdentify);
    // The empty case is tested first, so the pane is not dereferenced when the identifier is
    // unknown.
    const bool canOpen = pane && PermissionUtils::canOpenSettings(*pane);
    primary_->setVisible(canOpen);
    // Alone, the close button acknowledges.
    secondary_->setTitle(localizedString(canOpen ? QStringLiteral("CancelButton_Invitate")
                                                 : QStringLiteral("ConfirmButton")));
    // Comes after the texts, the titles and the button's visibility, since each can change the
    // size needed.
    fitToContents();
    showPrompt();
}

// What keeps the display from being captured or driven, for the session this runs in.
QString GetPermissionWindowController::displayText() {
    return localizedString(PermissionUtils::isWaylandSession()
                               ? QStringLiteral("GetPermission_Text_Wayland")
                               : QStringLiteral("GetPermission_Text_X11"));
}

void GetPermissionWindowController::showCaptureScreenPermission() {
    creatGetPermissionWindow(localizedFormat(QStringLiteral("GetPermission_Title_CaptureScreen"),
                                             {QString::fromLatin1(kBundleName)}),
                             displayText(), QString::fromLatin1(kGetPermissionCaptureScreen));
}

// Two conditions pick the text. With consent not allowed and input injection possible, the text
// names the consent; if injection is impossible, granting consent would not help, so the session's
// own text is shown. The identifier is the remote-control one in both cases.
void GetPermissionWindowController::showRemoteControlPermission() {
    // The consent missing is the cause wherever the display could be driven.
    const bool consentMissing =
        PermissionUtils::remoteControlConsent() != PermissionUtils::Consent::kAllowed &&
        PermissionUtils::canInjectInput();
    creatGetPermissionWindow(
        localizedFormat(QStringLiteral("GetPermission_Title_RemoteControl"),
                        {QString::fromLatin1(kBundleName)}),
        consentMissing ? localizedString(QStringLiteral("GetPermission_Text_RemoteControlConsent"))
                       : displayText(),
        QString::fromLatin1(kGetPermissionRemoteControl));
}

void GetPermissionWindowController::getPermission_openButtonClickAction() {
    // A local copy, so the steps after close() need nothing from the button.
    const QString identifier = primary_->identifier();
    close();  // first: the settings it opens may be a window of this application
    if (const std::optional<SettingsPane> pane = paneFor(identifier)) {
        // The window is already closed here, so a failure to open the settings leaves just a log
        // line.
        if (!PermissionUtils::openSettings(*pane))
            KVLogInfo("nothing to open for the permission {}", identifier);
    }
}

void GetPermissionWindowController::getPermission_denyButtonClickAction() {
    close();
}

}  // namespace kavora
