// The platform bundle follows the desktop session: an X11 one is captured through its display, a
// Wayland one (with or without XWayland) refuses capture and remote control with the reason,
// instead of reading an X server for older clients that shows nothing of the desktop.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QRegularExpression>
#include <optional>

#include "app/PlatformServices.h"
#include "support/LogCapture.h"
#include "support/XvfbServer.h"

namespace kavora {
namespace {

// Sets or clears one variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(PlatformServices, TheSessionPicksTheCapturePath) {
    if (!test::XvfbServer::isInstalled()) GTEST_SKIP() << "no Xvfb";
    test::XvfbServer screen;
    ASSERT_FALSE(screen.display().isEmpty());
    const QByteArray x = screen.display().toLatin1();
    struct Case {
        const char* what;
        QByteArray waylandDisplay, sessionType, display, captureDisplay;
        bool captures;
    };
    const Case cases[] = {
        {"an X11 session", "", "x11", x, "", true},
        {"a Wayland session", "wayland-0", "wayland", "", "", false},
        // XWayland's root window would answer the X11 probe, yet shows none of the desktop.
        {"a Wayland session with XWayland", "wayland-0", "wayland", x, "", false},
        // A display named for capture is an X one, whatever the session around it.
        {"a named display in a Wayland session", "wayland-0", "wayland", "", x, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv wayland("WAYLAND_DISPLAY", c.waylandDisplay);
        ScopedEnv type("XDG_SESSION_TYPE", c.sessionType);
        ScopedEnv display("DISPLAY", c.display);
        ScopedEnv capture("KAVORA_CAPTURE_DISPLAY", c.captureDisplay);
        test::LogCapture log;
        const PlatformServices platform = PlatformServices::linuxDesktop();
        EXPECT_EQ(platform.makeDisplayCapabilities()->canCaptureScreen(), c.captures);
        EXPECT_EQ(platform.makeDisplayCapabilities()->canInjectInput(), c.captures);
        const bool refused =
            !log.lines()
                 .filter(QRegularExpression(QStringLiteral(
                     "capture permission refused: screen capture on Wayland.* goes through the "
                     "desktop portal")))
                 .isEmpty();
        EXPECT_EQ(refused, !c.captures) << log.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(platform.cast.video.makeScreenSource() != nullptr, c.captures);
        EXPECT_EQ(platform.cast.video.mainScreenRect().has_value(), c.captures);
        QString error;
        EXPECT_EQ(platform.cast.makeInputInjector(&error) != nullptr, c.captures)
            << error.toStdString();
        if (!c.captures) {
            EXPECT_TRUE(error.startsWith(QStringLiteral("remote control on Wayland")))
                << error.toStdString();
            EXPECT_EQ(platform.cast.video.makeVirtualDisplayProvider(), nullptr);
        }
    }
}

}  // namespace
}  // namespace kavora
