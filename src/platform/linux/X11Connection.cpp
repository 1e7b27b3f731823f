/*
 * Opens X displays and answers questions about the pointer and the monitors with blocking XCB
 * round trips. Callers take a connection and its default screen from connect() and pass both to
 * the helpers. The monitor queries first check that RandR is new enough and otherwise use the size
 * of the whole screen. x11PrimaryMonitorRect() does all of this on a short-lived connection of its
 * own.
 */
#include "platform/linux/X11Connection.h"

#include <xcb/randr.h>

#include "platform/linux/LinuxPlatform.h"

namespace kavora::x11 {

Connection connect(const QString& displayName, xcb_screen_t** screen) {
    int screenNumber = 0;
    const QByteArray name = displayName.toLocal8Bit();
    // A null name makes XCB use DISPLAY. xcb_connect() returns an object even when it fails, so
    // the error check below decides, and the owner still releases it.
    Connection c(xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber));
    if (!c || xcb_connection_has_error(c.get())) return nullptr;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    // Screens can only be reached by stepping: ":0.1" gives screenNumber 1 and one step. A number
    // past the end leaves rem at 0 and fails.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) return nullptr;
    *screen = it.data;
    return c;
}

namespace {

bool hasMonitors(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present) return false;
    auto version = reply(xcb_randr_query_version_reply(
        c, xcb_randr_query_version(c, XCB_RANDR_MAJOR_VERSION, XCB_RANDR_MINOR_VERSION), nullptr));
    // Monitor requests arrived with RandR 1.5, so 1.4 is refused while 1.5 and 2.0 pass.
    return version && (version->major_version > 1 || version->minor_version >= 5);
}

}  // namespace

std::optional<QPointF> pointerLocation(xcb_connection_t* c, xcb_screen_t* screen) {
    auto pointer = reply(xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr));
    if (!pointer) return std::nullopt;
    return QPointF(pointer->root_x, pointer->root_y);
}

QList<QRect> monitorRects(xcb_connection_t* c, xcb_screen_t* screen) {
    QList<QRect> result;
    if (hasMonitors(c)) {
        auto monitors = reply(
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr));
        if (monitors) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
                 xcb_randr_monitor_info_next(&it))
                result << QRect(it.data->x, it.data->y, it.data->width, it.data->height);
        }
    }
    // Reached without RandR 1.5, without a reply and with an empty list, so callers get at least
    // one rectangle.
    if (result.isEmpty()) result << QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    return result;
}

QRect primaryMonitorRect(xcb_connection_t* c, xcb_screen_t* screen) {
    const QRect whole(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    if (!hasMonitors(c)) return whole;
    auto monitors =
        reply(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr));
    if (!monitors) return whole;
    std::optional<QRect> first;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const QRect r(it.data->x, it.data->y, it.data->width, it.data->height);
        // The primary monitor wins wherever it stands in the list; the first is kept in case none
        // is marked.
        if (it.data->primary) return r;
        if (!first) first = r;
    }
    return first.value_or(whole);
}

}  // namespace kavora::x11

namespace kavora {

std::optional<QRect> x11PrimaryMonitorRect(const QString& displayName) {
    xcb_screen_t* screen = nullptr;
    x11::Connection c = x11::connect(displayName, &screen);
    if (!c) return std::nullopt;
    return x11::primaryMonitorRect(c.get(), screen);
}

}  // namespace kavora
