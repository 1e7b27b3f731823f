#include "platform/DesktopSession.h"

namespace kavora {

DesktopSession desktopSessionFrom(const QString& waylandDisplay, const QString& sessionType,
                                  const QString& display) {
    const bool hasX = !display.isEmpty();
    const DesktopSession wayland = hasX ? DesktopSession::XWayland : DesktopSession::Wayland;
    if (sessionType == QLatin1String("wayland")) return wayland;
    // A Wayland display inside an X11 session is a nested compositor's: the desktop is X11.
    if (sessionType == QLatin1String("x11"))
        return hasX ? DesktopSession::X11 : DesktopSession::None;
    if (!waylandDisplay.isEmpty()) return wayland;
    return hasX ? DesktopSession::X11 : DesktopSession::None;
}

DesktopSession currentDesktopSession() {
    return desktopSessionFrom(qEnvironmentVariable("WAYLAND_DISPLAY"),
                              qEnvironmentVariable("XDG_SESSION_TYPE"),
                              qEnvironmentVariable("DISPLAY"));
}

bool isWayland(DesktopSession session) {
    return session == DesktopSession::Wayland || session == DesktopSession::XWayland;
}

const char* desktopSessionName(DesktopSession session) {
    switch (session) {
        case DesktopSession::X11:
            return "X11";
        case DesktopSession::Wayland:
            return "Wayland";
        case DesktopSession::XWayland:
            return "Wayland with XWayland";
        case DesktopSession::None:
            return "no graphical session";
    }
    return "no graphical session";
}

}  // namespace kavora
