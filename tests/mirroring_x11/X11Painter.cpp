/*
 * Paints on an X display through an xcb connection of its own, in one window placed over the given
 * rectangle. Both the callers and the moving bar's thread draw through fill, which waits for the
 * server each time. The bar's thread uses the window and connection until moving_ is cleared and
 * it is joined, so stopping it comes before freeing them.
 */
#include "mirroring_x11/X11Painter.h"

#include <chrono>
#include <cstdlib>

namespace kavora::test {

X11Painter::X11Painter(const QString& display, const QRect& rect, std::uint32_t rgb)
    : rect_(rect), background_(rgb) {
    conn_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    // xcb_connect returns an object even on failure, and that must be released too; the null left
    // here makes ok() false and fill do nothing.
    if (xcb_connection_has_error(conn_)) {
        xcb_disconnect(conn_);
        conn_ = nullptr;
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
    window_ = xcb_generate_id(conn_);
    // Values go in the order of their mask bits: background pixel, then override-redirect, which
    // keeps a window manager from moving the window.
    const std::uint32_t values[] = {rgb, 1};
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root,
                      static_cast<std::int16_t>(rect.x()), static_cast<std::int16_t>(rect.y()),
                      static_cast<std::uint16_t>(rect.width()),
                      static_cast<std::uint16_t>(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    gc_ = xcb_generate_id(conn_);
    xcb_create_gc(conn_, gc_, window_, 0, nullptr);
    xcb_map_window(conn_, window_);
    fill(QRect(0, 0, rect.width(), rect.height()), rgb);
}

X11Painter::~X11Painter() {
    stopMoving();
    if (!conn_) return;
    xcb_destroy_window(conn_, window_);
    xcb_flush(conn_);
    xcb_disconnect(conn_);
}

void X11Painter::fill(const QRect& area, std::uint32_t rgb) {
    if (!conn_) return;
    xcb_change_gc(conn_, gc_, XCB_GC_FOREGROUND, &rgb);
    const xcb_rectangle_t r{
        static_cast<std::int16_t>(area.x()), static_cast<std::int16_t>(area.y()),
        static_cast<std::uint16_t>(area.width()), static_cast<std::uint16_t>(area.height())};
    xcb_poly_fill_rectangle(conn_, window_, gc_, 1, &r);
    // A round trip: the server has drawn it when this returns.
    std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

void X11Painter::startMoving(int fps) {
    // Assigning to a std::thread that is still joinable would end the process.
    stopMoving();
    moving_ = true;
    mover_ = std::thread([this, fps] {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::nanoseconds(1000000000LL / std::max(fps, 1));
        auto next = Clock::now();
        int step = 0;
        while (moving_) {
            // At width 320 the bar wraps at 280: step 23 is at 276, step 24 at 8. Widths up to 41
            // keep it at 0.
            const int x = (step * 12) % std::max(rect_.width() - 40, 1);
            fill(QRect(0, 0, rect_.width(), rect_.height()), background_);
            fill(QRect(x, 0, 40, rect_.height()), 0xffffff - (step * 0x010203 & 0x7f7f7f));
            ++step;
            // Counted after both fills have returned, so the server has already drawn the frame.
            ++drawn_;
            next += period;
            if (next < Clock::now()) next = Clock::now();
            std::this_thread::sleep_until(next);
        }
    });
}

void X11Painter::stopMoving() {
    moving_ = false;
    if (mover_.joinable()) mover_.join();
}

}  // namespace kavora::test
