// The pointer of an X display: its place from the core protocol, its picture from XFIXES (shown
// when any of its pixels is not fully transparent), the displays from RandR.
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/X11Connection.h"

namespace kavora {
namespace {

class X11PointerTracker : public PointerTracker {
public:
    // Writes error without a null check, so the caller must pass a string. On failure the tracker
    // is unusable, as the other methods rely on an open connection.
    bool open(const QString& displayName, QString* error) {
        connection_ = x11::connect(displayName, &screen_);
        if (!connection_) {
            *error = QStringLiteral("cannot open the X display");
            return false;
        }
        xcb_connection_t* c = connection_.get();
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
        // XFIXES expects a client to announce its version before other requests, so this call is
        // needed even though the numbers in the reply are not looked at.
        auto version = ext && ext->present
                           ? x11::reply(xcb_xfixes_query_version_reply(
                                 c,
                                 xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION,
                                                          XCB_XFIXES_MINOR_VERSION),
                                 nullptr))
                           : nullptr;
        if (!version) {
            *error = QStringLiteral("the X display has no XFIXES");
            return false;
        }
        return true;
    }

    std::optional<QPointF> pointerLocation() override {
        return x11::pointerLocation(connection_.get(), screen_);
    }

    bool cursorVisible() override {
        xcb_connection_t* c = connection_.get();
        auto image = x11::reply(
            xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
        // A failed request counts as a hidden pointer.
        if (!image) return false;
        const std::uint32_t* argb = xcb_xfixes_get_cursor_image_cursor_image(image.get());
        // The length is in 32-bit pixels, not bytes. Alpha is the top byte: 0x01000000 shifts to 1
        // and counts as visible, 0x00ffffff shifts to 0 and does not.
        const int pixels = xcb_xfixes_get_cursor_image_cursor_image_length(image.get());
        for (int i = 0; i < pixels; ++i)
            if (argb[i] >> 24) return true;
        return false;
    }

    QList<QRect> displayBounds() override { return x11::monitorRects(connection_.get(), screen_); }

private:
    x11::Connection connection_;
    // Points into the setup data held by connection_, so it is valid only as long as that
    // connection.
    xcb_screen_t* screen_ = nullptr;
};

}  // namespace

// Hands out a tracker only after open() succeeded. The local string lets callers pass a null
// error.
std::unique_ptr<PointerTracker> makeX11PointerTracker(const QString& displayName, QString* error) {
    auto tracker = std::make_unique<X11PointerTracker>();
    QString why;
    if (!tracker->open(displayName, &why)) {
        if (error) *error = why;
        return nullptr;
    }
    return tracker;
}

}  // namespace kavora
