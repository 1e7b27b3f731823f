#pragma once
// The Linux implementations of the platform's interfaces. Only the application's platform bundle
// (app/PlatformServices) and the tests of these implementations make them; every other part of
// the program receives the interfaces.
#include <QDBusConnection>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

#include "platform/AudioCapture.h"
#include "platform/AudioOutputs.h"
#include "platform/DisplayCapabilities.h"
#include "platform/DisplaySleepInhibitor.h"
#include "platform/HostEnvironment.h"
#include "platform/IcmpEchoClient.h"
#include "platform/IdleInhibitor.h"
#include "platform/InputInjector.h"
#include "platform/KeyboardViewer.h"
#include "platform/LocationAuthorization.h"
#include "platform/PcmOutputQueue.h"
#include "platform/PointerTracker.h"
#include "platform/ScreenSource.h"
#include "platform/SettingsOpener.h"
#include "platform/SleepSource.h"
#include "platform/VideoDecoder.h"
#include "platform/VideoEncoder.h"
#include "platform/VirtualAudioDevice.h"
#include "platform/VirtualDisplayProvider.h"
#include "platform/VirtualMicrophone.h"
#include "platform/WifiMonitor.h"

namespace kavora {

// The machine itself: files read until their end (/proc and /sys report no size), interfaces
// from the system, the user from the user database.
std::shared_ptr<const HostEnvironment> makeLinuxHostEnvironment();

// NetworkManager on the given bus (the system bus in the application). Each D-Bus call waits at
// most callTimeoutMs; a bus without NetworkManager gives a status without manager, and the
// monitor follows NetworkManager when it appears or goes away.
std::unique_ptr<WifiMonitor> makeNetworkManagerWifiMonitor(const QDBusConnection& bus,
                                                           int callTimeoutMs);

// Linux has no location permission: the answer is always authorized.
std::unique_ptr<LocationAuthorizationSource> makeLinuxLocationAuthorization();

// The X display named by display (empty: $DISPLAY). Each question opens a short connection of
// its own, so a display that comes or goes later is seen as it is then.
std::unique_ptr<DisplayCapabilities> makeXcbDisplayCapabilities(const QString& display = {});

// The on-screen keyboard is onboard (shown over D-Bus, or started when it is installed), else the
// desktop's accessibility settings where they exist. Location, accessibility and screen capture
// have no desktop settings on X11: nothing opens for them.
std::unique_ptr<SettingsOpener> makeDesktopSettingsOpener();
// The on-screen keyboard onboard over the session bus.
std::unique_ptr<KeyboardViewer> makeOnboardKeyboardViewer(const QDBusConnection& sessionBus);

// Over libpulse: the server that PULSE_SERVER names, else the session's; never starts one.
std::unique_ptr<AudioOutputs> makePulseAudioOutputs();
// A null sink of the sound server, whose monitor is recorded and sent on.
std::unique_ptr<VirtualAudioDevice> makePulseVirtualAudioDevice();
// The virtual microphone as a PulseAudio source.
std::unique_ptr<VirtualMicrophone> makePulseVirtualMicrophone();
// A playback stream on the same server (a MakePcmOutputQueue).
std::unique_ptr<PcmOutputQueue> makePulsePcmOutputQueue(const PcmOutputFormat& format,
                                                        PcmOutputQueue::BufferDone onDone,
                                                        QString* error);
// Recording of the sound server's sources, from the same server.
std::unique_ptr<AudioCapture> makePulseAudioCapture();

// org.freedesktop.login1.Manager.Inhibit("idle", who, why, "block") on the bus (the system bus in
// the application); the descriptor it hands back is kept open while the object lives. None, with
// the reason in *error, where there is no bus or no login manager.
std::unique_ptr<IdleInhibitor> beginLogindIdleInhibitor(const QDBusConnection& bus,
                                                        const QString& who, const QString& why,
                                                        QString* error);

// The login manager's PrepareForSleep signal on the bus (the system bus in the application),
// handed to handler on the thread of the bus's events (the main thread). None, with the reason in
// *error, where there is no bus or no login manager on it.
std::unique_ptr<SleepSource> makeLogindSleepSource(const QDBusConnection& bus,
                                                   SleepSource::Handler handler, QString* error);

// org.freedesktop.ScreenSaver.Inhibit(who, why) on the bus (the session bus in the application);
// UnInhibit with its cookie when the object goes.
class ScreenSaverInhibitor final : public DisplaySleepInhibitor {
public:
    // None, with the reason in *error, where no screen saver answers.
    static std::unique_ptr<ScreenSaverInhibitor> begin(const QDBusConnection& bus,
                                                       const QString& who, const QString& why,
                                                       QString* error);
    ~ScreenSaverInhibitor() override;
    ScreenSaverInhibitor(const ScreenSaverInhibitor&) = delete;
    ScreenSaverInhibitor& operator=(const ScreenSaverInhibitor&) = delete;

    quint32 cookie() const { return cookie_; }

private:
    ScreenSaverInhibitor(const QDBusConnection& bus, quint32 cookie) : bus_(bus), cookie_(cookie) {}
    QDBusConnection bus_;
    quint32 cookie_;
};

// Where the echo client's socket comes from: an unprivileged ICMP datagram socket (allowed where
// the group is inside net.ipv4.ping_group_range), a raw ICMP socket (needs CAP_NET_RAW), or the
// first of these that opens.
enum class IcmpSocketKind { Automatic, Datagram, Raw };
std::unique_ptr<IcmpEchoClient> makeIcmpEchoClient(IcmpSocketKind kind = IcmpSocketKind::Automatic);

// displayName: an X display ("" for $DISPLAY).
std::unique_ptr<ScreenSource> makeX11ScreenSource(const QString& displayName);
// The primary monitor's rectangle (RandR), else the whole screen; none without a display.
std::optional<QRect> x11PrimaryMonitorRect(const QString& displayName);
// A RandR monitor beside the screen, the frame buffer enlarged to hold it.
std::unique_ptr<VirtualDisplayProvider> makeX11VirtualDisplayProvider(const QString& displayName);
// On the X display named (empty: $DISPLAY), with XFIXES for the pointer's picture; none, with
// the reason in *error, when the display cannot be opened or lacks XFIXES.
std::unique_ptr<PointerTracker> makeX11PointerTracker(const QString& displayName, QString* error);
// XTest on the X display named (empty: $DISPLAY), with the layout read through xkbcommon; none,
// with the reason in *error, when the display cannot be opened or lacks XTEST.
std::unique_ptr<InputInjector> makeXTestInputInjector(const QString& displayName, QString* error);

// A hardware encoder (VAAPI) when the machine has a render node that takes the configuration,
// else x264; null when none can be opened (the reasons in *error).
std::unique_ptr<VideoEncoder> makeVideoEncoder(const VideoEncoderConfig& config,
                                               QString* error = nullptr);

// libavcodec's H.264 decoder for the stream of these parameter sets (a MakeVideoDecoder).
std::unique_ptr<VideoDecoder> makeH264VideoDecoder(const QByteArray& sps, const QByteArray& pps,
                                                   QString* error);

}  // namespace kavora
