#pragma once
// Opens the desktop's settings for a purpose, where the desktop has them.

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

}  // namespace kavora
