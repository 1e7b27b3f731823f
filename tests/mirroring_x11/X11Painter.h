#pragma once
// Puts content on the test X screen: a window over a rectangle, filled with a colour, with an
// optional bar that moves at a given rate (on a thread of its own, to a schedule of fixed frame
// times: a frame that is late is drawn at once, the ones missed are not made up).
#include <xcb/xcb.h>
#include <QRect>
#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>

namespace kavora::test {

class X11Painter {
public:
    X11Painter(const QString& display, const QRect& rect, std::uint32_t rgb);
    ~X11Painter();
    bool ok() const { return conn_ != nullptr; }
    void fill(const QRect& area, std::uint32_t rgb);  // window coordinates
    void startMoving(int fps);
    void stopMoving();
    // Frames the moving bar has drawn so far.
    int framesDrawn() const { return drawn_; }

private:
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    QRect rect_;
    std::uint32_t background_;
    std::thread mover_;
    std::atomic<bool> moving_{false};
    std::atomic<int> drawn_{0};
};

}  // namespace kavora::test
