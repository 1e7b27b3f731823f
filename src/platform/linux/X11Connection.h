#pragma once
// A small owner of an XCB connection and helpers shared by the X11 layers.
#include <xcb/xcb.h>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

namespace kavora::x11 {

struct ConnectionDeleter {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionDeleter>;

// Null when the display cannot be opened. screen receives the default screen.
Connection connect(const QString& displayName, xcb_screen_t** screen);

// Replies of xcb, freed with free().
template <typename T>
struct Reply {
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    using Ptr = std::unique_ptr<T, Free>;
};
template <typename T>
typename Reply<T>::Ptr reply(T* p) {
    return typename Reply<T>::Ptr(p);
}

// The pointer's place on the root window; none when the server does not answer.
std::optional<QPointF> pointerLocation(xcb_connection_t* c, xcb_screen_t* screen);
// The RandR monitors in the server's order, else the whole screen.
QList<QRect> monitorRects(xcb_connection_t* c, xcb_screen_t* screen);
// The primary RandR monitor, else the first active one, else the whole screen.
QRect primaryMonitorRect(xcb_connection_t* c, xcb_screen_t* screen);

}  // namespace kavora::x11
