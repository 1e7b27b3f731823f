/*
 * Fills a table of factories for one desktop session, then hands part of it to process-wide users.
 * The display name and the kind of session are settled first; every factory is then set for the X
 * display, and on Wayland those that touch the screen or input are replaced by refusing ones.
 * Apart from the host environment, filling the table creates none of the services: the factories
 * run later, when install() or another holder of the table calls them.
 */
#include "app/PlatformServices.h"

#include <QDBusConnection>
#include <optional>
#include <string>

#include "core/KVLocationServer.h"
#include "core/Logger.h"
#include "core/Timings.h"
#include "core/WifiClient.h"
#include "mirroring/AudioOutputSwitcher.h"
#include "platform/linux/LinuxPlatform.h"
#include "widgets/PermissionUtils.h"

namespace kavora {
namespace {

// One wording for the log lines and the error texts: what is the refused feature, such as "remote
// control", and the session's name follows it.
std::string portalOnly(const char* what, DesktopSession session) {
    return fmt::format(
        "{} on {} goes through the desktop portal, which this build does not use yet", what,
        desktopSessionName(session));
}

// A Wayland desktop: its screen and input are reached only through the desktop portal, so until
// that path exists both are refused, each time with the reason, instead of an X server for older
// clients being read (its root window is empty) or driven (its input reaches only those clients).
class PortalOnlyDisplay final : public DisplayCapabilities {
public:
    explicit PortalOnlyDisplay(DesktopSession session) : session_(session) {}
    bool canCaptureScreen() override {
        KVLogWarn("capture permission refused: {}", portalOnly("screen capture", session_));
        return false;
    }
    bool canInjectInput() override { return false; }

private:
    DesktopSession session_;
};

}  // namespace

PlatformServices PlatformServices::linuxDesktop(const QString& xDisplay) {
    // An explicit argument wins over the environment variable. With ":1" from either, the session
    // below becomes X11 even on a Wayland desktop; with both empty, display stays empty and the
    // environment decides the session.
    const QString display =
        xDisplay.isEmpty() ? qEnvironmentVariable("KAVORA_CAPTURE_DISPLAY") : xDisplay;
    // A display named for capture is an X one, whatever the session around it.
    const DesktopSession session =
        display.isEmpty() ? currentDesktopSession() : DesktopSession::X11;
    return forSession(session, display);
}

PlatformServices PlatformServices::forSession(DesktopSession session, const QString& display) {
    KVLogInfo("desktop session: {}", desktopSessionName(session));
    PlatformServices p;
    p.host = makeLinuxHostEnvironment();
    // The bus connection and the timeout are looked up when the factory runs, not when the table
    // is filled.
    p.makeWifiMonitor = [] {
        return makeNetworkManagerWifiMonitor(
            QDBusConnection::systemBus(), static_cast<int>(Timings::current().networkManagerCall));
    };
    p.makeLocationAuthorization = makeLinuxLocationAuthorization;
    // display is captured by copy here and below, because the parameter is a reference that may no
    // longer exist when the factory runs.
    p.makeDisplayCapabilities = [display] { return makeXcbDisplayCapabilities(display); };
    p.makeSettingsOpener = makeDesktopSettingsOpener;
    p.makeKeyboardViewer = [] { return makeOnboardKeyboardViewer(QDBusConnection::sessionBus()); };
    p.makeAudioOutputs = makePulseAudioOutputs;
    p.makeVirtualAudioDevice = makePulseVirtualAudioDevice;
    p.makeVirtualMicrophone = makePulseVirtualMicrophone;
    p.beginIdleInhibitor = [](QString* error) {
        return beginLogindIdleInhibitor(QDBusConnection::systemBus(), QStringLiteral("Kavora"),
                                        QStringLiteral("Kavora cast screen"), error);
    };
    p.watchSleep = [](SleepSource::Handler handler, QString* error) {
        return makeLogindSleepSource(QDBusConnection::systemBus(), std::move(handler), error);
    };
    // The qualified name reaches the free function; inside this member function the bare name
    // would find the field of the same name.
    p.makeIcmpEchoClient = [] { return kavora::makeIcmpEchoClient(); };
    p.makeVideoDecoder = makeH264VideoDecoder;
    p.makePcmOutputQueue = makePulsePcmOutputQueue;

    p.cast.video.makeScreenSource = [display] { return makeX11ScreenSource(display); };
    p.cast.video.mainScreenRect = [display] { return x11PrimaryMonitorRect(display); };
    p.cast.video.makeVirtualDisplayProvider = [display] {
        return makeX11VirtualDisplayProvider(display);
    };
    // The factory's signature has no room for an error text, so the reason is logged here and the
    // caller gets only a null encoder.
    p.cast.video.makeEncoder = [](const VideoEncoderConfig& config) {
        QString error;
        std::unique_ptr<VideoEncoder> encoder = makeVideoEncoder(config, &error);
        if (!encoder)
            KVLogError("no H.264 encoder for {} x {}: {}", config.width, config.height, error);
        return encoder;
    };
    p.cast.makeInputInjector = [display](QString* error) {
        return makeXTestInputInjector(display, error);
    };
    // Must come after the X assignments, since it overwrites them. The encoder, the decoder and
    // the sound factories keep their values on Wayland.
    if (isWayland(session)) {
        p.makeDisplayCapabilities = [session] {
            return std::make_unique<PortalOnlyDisplay>(session);
        };
        p.cast.video.makeScreenSource = [session]() -> std::unique_ptr<ScreenSource> {
            KVLogError("{}", portalOnly("screen capture", session));
            return nullptr;
        };
        // An empty optional says that there is no known screen rectangle, which differs from a
        // rectangle of size zero.
        p.cast.video.mainScreenRect = [] { return std::optional<QRect>(); };
        p.cast.video.makeVirtualDisplayProvider = [] { return nullptr; };
        p.cast.makeInputInjector = [session](QString* error) -> std::unique_ptr<InputInjector> {
            // Callers may pass no error pointer, so the reason is written only where there is a
            // place for it.
            if (error) *error = QString::fromStdString(portalOnly("remote control", session));
            return nullptr;
        };
    }
    // Set after the Wayland branch and the same for both kinds of session, as it goes through the
    // session bus and not the X display.
    p.cast.keepDisplayAwake = [](QString* error) -> std::unique_ptr<DisplaySleepInhibitor> {
        return ScreenSaverInhibitor::begin(QDBusConnection::sessionBus(), QStringLiteral("Kavora"),
                                           QStringLiteral("Ostrel is casting"), error);
    };
    return p;
}

void PlatformServices::install() const {
    setHostEnvironment(host);
    // Calling an empty std::function throws, so each factory is tested first; a table filled only
    // in part leaves the other users' current implementations alone.
    if (makeWifiMonitor) WifiClient::sharedWiFiClient().setMonitor(makeWifiMonitor());
    if (makeLocationAuthorization)
        KVLocationServer::setAuthorizationSource(makeLocationAuthorization());
    if (makeDisplayCapabilities) PermissionUtils::setDisplayCapabilities(makeDisplayCapabilities());
    if (makeSettingsOpener) PermissionUtils::setDesktopSettingsOpener(makeSettingsOpener());
    if (makeKeyboardViewer) PermissionUtils::setKeyboardViewer(makeKeyboardViewer());
    // Passes on the factory itself, not an object made by it, so no sound output is created at
    // this point.
    setAudioOutputs(makeAudioOutputs);
}

}  // namespace kavora
