#pragma once
// What the desktop's display lets this process do. Casting needs to read the screen's pixels,
// remote control needs to inject pointer and key events; on X11 both are open to every client of
// the display, so the display itself is the permission.

namespace kavora {

class DisplayCapabilities {
public:
    virtual ~DisplayCapabilities() = default;
    // The display answers and a pixel of its root window can be read.
    virtual bool canCaptureScreen() = 0;
    // The display can be captured and offers the XTEST extension for synthetic input.
    virtual bool canInjectInput() = 0;
    // A window manager runs that lists the windows for a task bar or switcher, so a minimised
    // window can be found again. Where unknown, yes.
    virtual bool hasTaskList() { return true; }
};

}  // namespace kavora
