#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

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

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The property's 32-bit values (at most max of them).
std::vector<std::uint32_t> property32(xcb_connection_t* connection, xcb_window_t window,
                                      xcb_atom_t property, xcb_atom_t type, std::uint32_t max) {
    std::vector<std::uint32_t> values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, max), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// An EWMH window manager: its check window names itself, and it keeps the list of clients that
// task bars and switchers show.
bool probeTaskList(const QByteArray& name) {
    int screenNumber = 0;
    xcb_connection_t* connection =
        xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
    bool listed = false;
    if (!xcb_connection_has_error(connection)) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        const xcb_atom_t check = internAtom(connection, "_NET_SUPPORTING_WM_CHECK");
        const xcb_atom_t supported = internAtom(connection, "_NET_SUPPORTED");
        const xcb_atom_t clientList = internAtom(connection, "_NET_CLIENT_LIST");
        if (screens.rem > 0 && check != XCB_ATOM_NONE && supported != XCB_ATOM_NONE &&
            clientList != XCB_ATOM_NONE) {
            const xcb_window_t root = screens.data->root;
            const auto wm = property32(connection, root, check, XCB_ATOM_WINDOW, 1);
            const auto self =
                wm.empty() ? wm : property32(connection, wm[0], check, XCB_ATOM_WINDOW, 1);
            if (!wm.empty() && self == wm) {
                const auto atoms = property32(connection, root, supported, XCB_ATOM_ATOM, 4096);
                listed = std::find(atoms.begin(), atoms.end(), clientList) != atoms.end();
            }
        }
    }
    xcb_disconnect(connection);
    return listed;
}

class XcbDisplayCapabilities : public DisplayCapabilities {
public:
    explicit XcbDisplayCapabilities(QByteArray display) : display_(std::move(display)) {}
    bool canCaptureScreen() override { return probeDisplay(display_).captured; }
    bool canInjectInput() override {
        const Probe probe = probeDisplay(display_);
        return probe.captured && probe.xtest;
    }
    bool hasTaskList() override { return probeTaskList(display_); }

private:
    QByteArray display_;
};

}  // namespace

std::unique_ptr<DisplayCapabilities> makeXcbDisplayCapabilities(const QString& display) {
    return std::make_unique<XcbDisplayCapabilities>(display.toLocal8Bit());
}

}  // namespace kavora
