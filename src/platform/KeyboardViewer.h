#pragma once
// The desktop's on-screen keyboard, which the receiver may ask to show or hide while a cast
// runs. Main thread only.

namespace kavora {

class KeyboardViewer {
public:
    virtual ~KeyboardViewer() = default;
    // Whether this desktop has one.
    virtual bool isAvailable() const = 0;
    virtual bool isShowing() const = 0;
    // True when the keyboard shows (or was started to show).
    virtual bool show() = 0;
    virtual void hide() = 0;
};

}  // namespace kavora
