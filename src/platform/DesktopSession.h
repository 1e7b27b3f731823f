#pragma once
// Which kind of desktop session this process runs in, and so which implementations of the
// platform seams can reach its screen and input. An X11 session is captured and driven through
// its X display; a Wayland session only through the desktop portal, even where an X server for
// older clients (XWayland) also runs: its root window holds only those clients' windows and its
// synthetic input reaches only them.
#include <QString>

namespace kavora {

enum class DesktopSession {
    X11,
    Wayland,
    // A Wayland session with an X server for older clients; $DISPLAY names that server.
    XWayland,
    // No graphical session: neither a Wayland nor an X display.
    None,
};

// From the session's variables ($WAYLAND_DISPLAY, $XDG_SESSION_TYPE, $DISPLAY). The session type
// decides where it says "wayland" or "x11"; where it says anything else ("tty" after startx, or
// nothing) the display variables do, a Wayland display first.
DesktopSession desktopSessionFrom(const QString& waylandDisplay, const QString& sessionType,
                                  const QString& display);
// From this process's environment.
DesktopSession currentDesktopSession();

// Wayland, with or without XWayland.
bool isWayland(DesktopSession session);
// For log lines: "X11", "Wayland", "Wayland with XWayland", "no graphical session".
const char* desktopSessionName(DesktopSession session);

}  // namespace kavora
