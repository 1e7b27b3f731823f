#pragma once
// Opens the desktop's settings for a purpose, where the desktop has them.
#include <memory>

namespace kavora {

enum class SettingsPane {
    LocationServices,  // whether the application may know where the computer is
    Accessibility,     // whether the receiver may drive the pointer and keyboard
    ScreenCapture,     // whether the application may read the screen
    KeyboardViewer,    // the on-screen keyboard
};

class SettingsOpener {
public:
    virtual ~SettingsOpener() = default;
    // Whether the desktop has something to open for this pane.
    virtual bool canOpen(SettingsPane pane) const = 0;
    // True when something was opened; false when the desktop has nothing for this pane.
    virtual bool open(SettingsPane pane) = 0;
};

// The Linux desktop: the on-screen keyboard is onboard (shown over D-Bus, or started when it is
// installed), else the desktop's accessibility settings where they exist. Location, accessibility
// and screen capture have no desktop settings on X11: nothing opens for them.
std::unique_ptr<SettingsOpener> makeDesktopSettingsOpener();

}  // namespace kavora
