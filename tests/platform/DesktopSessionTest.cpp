// Which desktop session the environment describes.
#include <gtest/gtest.h>

#include "platform/DesktopSession.h"

namespace kavora {
namespace {

struct SessionCase {
    const char* waylandDisplay;
    const char* sessionType;
    const char* display;
    DesktopSession session;
};

const SessionCase kSessions[] = {
    {"", "x11", ":0", DesktopSession::X11},
    {"wayland-0", "wayland", "", DesktopSession::Wayland},
    {"wayland-0", "wayland", ":0", DesktopSession::XWayland},
    {"", "", "", DesktopSession::None},
    {"", "tty", "", DesktopSession::None},
    // startx from a text console leaves the console's session type behind.
    {"", "tty", ":0", DesktopSession::X11},
    {"", "", ":1", DesktopSession::X11},
    // No session type (a shell outside the login session): the Wayland display decides.
    {"wayland-1", "", "", DesktopSession::Wayland},
    {"wayland-1", "", ":0", DesktopSession::XWayland},
    {"wayland-1", "tty", ":0", DesktopSession::XWayland},
    // The session says Wayland though the socket's name was not passed on (a service started
    // with a trimmed environment): still not a desktop X11 can capture.
    {"", "wayland", "", DesktopSession::Wayland},
    {"", "wayland", ":0", DesktopSession::XWayland},
    // A compositor nested in an X11 session: the desktop is the X11 one.
    {"wayland-1", "x11", ":0", DesktopSession::X11},
    {"", "x11", "", DesktopSession::None},
};

TEST(DesktopSession, TheEnvironmentPicksTheSession) {
    for (const SessionCase& c : kSessions) {
        SCOPED_TRACE(testing::Message()
                     << "WAYLAND_DISPLAY=" << c.waylandDisplay
                     << " XDG_SESSION_TYPE=" << c.sessionType << " DISPLAY=" << c.display);
        const DesktopSession session =
            desktopSessionFrom(QString::fromLatin1(c.waylandDisplay),
                               QString::fromLatin1(c.sessionType), QString::fromLatin1(c.display));
        EXPECT_EQ(session, c.session) << desktopSessionName(session);
        EXPECT_EQ(isWayland(session),
                  c.session == DesktopSession::Wayland || c.session == DesktopSession::XWayland);
    }
}

}  // namespace
}  // namespace kavora
