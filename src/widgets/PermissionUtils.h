#pragma once
// What the application may do on this desktop, and the way to the settings that allow it.
//
// Screen capture counts as permitted when the X display can be captured; input injection when it
// can be captured and has XTEST. Remote control needs, besides, the user's consent: a setting
// asked for once per receiver (the permission that this receiver may drive the pointer and
// keyboard); a receiver is its address and name, so another receiver, or another name at the
// same address, is asked again.
#include <QString>
#include <memory>

#include "platform/DisplayCapabilities.h"
#include "platform/KeyboardViewer.h"
#include "platform/SettingsOpener.h"

namespace kavora {

class PermissionUtils {
public:
    enum class Consent { kNotAsked, kAllowed, kDenied };

    // The on-screen keyboard (or its settings), where the desktop has one.
    static void openKeyBoardSetting();
    // Opens what allows the purpose; the accessibility pane is the remote-control consent.
    static bool openSettings(SettingsPane pane);
    static bool canOpenSettings(SettingsPane pane);

    static bool canRecordScreen();
    static bool canInjectInput();
    // The desktop's window manager lists windows (a minimised one can be found again).
    static bool hasTaskList();
    // The desktop session is a Wayland one, with or without XWayland (currentDesktopSession()).
    static bool isWaylandSession();

    // The receiver that remote control is asked for: the chosen one, as the key its consent is
    // kept under; empty without a chosen receiver (nothing is allowed then).
    static QString consentReceiver();
    static QString consentReceiverFor(const QString& address, const QString& name);
    // The consent of the chosen receiver.
    static Consent remoteControlConsent();
    static void setRemoteControlConsent(bool allowed);
    // The consent of a receiver named by consentReceiver() (an empty one stores nothing).
    static void setRemoteControlConsentFor(const QString& receiver, bool allowed);
    // Remote control may drive this desktop: consent given and input injection possible.
    static bool isRemoteControlTrusted();
    // For the remote controller's permission check: the first time (consent never asked) it
    // shows the consent question and returns at once; it answers isRemoteControlTrusted().
    static bool requestRemoteControlConsentOnce();

    // The desktop's pieces, installed by the application (tests install their own). The
    // desktop's settings opener gets the remote-control consent as its accessibility pane. None
    // installed: no settings open but the consent, and nothing may be captured or injected.
    static void setDesktopSettingsOpener(std::unique_ptr<SettingsOpener> opener);
    static void setDisplayCapabilities(std::unique_ptr<DisplayCapabilities> display);
    // The on-screen keyboard; none installed (or null): a desktop without one.
    static void setKeyboardViewer(std::unique_ptr<KeyboardViewer> viewer);
    static KeyboardViewer& keyboardViewer();
    // Replaces the whole opener, the consent pane included (tests); null restores the one over
    // the desktop's.
    static void setSettingsOpener(std::unique_ptr<SettingsOpener> opener);

    PermissionUtils() = delete;
};

}  // namespace kavora
