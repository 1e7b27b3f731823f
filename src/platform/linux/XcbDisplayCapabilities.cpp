/*
 * Finds out whether an X display can be captured and accepts fake input by trying it on a
 * short-lived connection. Each question opens a new connection, so an answer reflects the display
 * at that moment and costs several round trips.
 */
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

#include "platform/linux/LinuxPlatform.h"

namespace kavora {
namespace {

struct Probe {
    bool captured = false;
    bool xtest = false;
};

Probe probeDisplay(const QByteArray& name) {
    Probe result;
    int screenNumber = 0;
    // xcb_connect returns an object even on failure, which must still be disconnected.
    xcb_connection_t* connection =
        xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return result;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the display's default screen, whose number xcb_connect filled in.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem > 0) {
        const xcb_window_t root = screens.data->root;
        xcb_generic_error_t* error = nullptr;
        // Reads a single pixel of the root window, enough to learn whether the server permits
        // reading the screen.
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, 1, 1, ~0u),
            &error);
        result.captured = image && !error;
        std::free(image);
        std::free(error);
    }
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection, &xcb_test_id);
    result.xtest = xtest && xtest->present;
    xcb_disconnect(connection);
    return result;
}

class XcbDisplayCapabilities : public DisplayCapabilities {
public:
    explicit XcbDisplayCapabilities(QByteArray display) : display_(std::move(display)) {}
    bool canCaptureScreen() override { return probeDisplay(display_).captured; }
    // Input also requires capture, so XTEST alone is not enough.
    bool canInjectInput() override {
        const Probe probe = probeDisplay(display_);
        return probe.captured && probe.xtest;
    }

private:
    QByteArray display_;
};

}  // namespace

std::unique_ptr<DisplayCapabilities> makeXcbDisplayCapabilities(const QString& display) {
    return std::make_unique<XcbDisplayCapabilities>(display.toLocal8Bit());
}

}  // namespace kavora
