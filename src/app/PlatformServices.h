#pragma once
// The platform's implementations for this desktop, made in one place and handed down as the
// interfaces of platform/: no layer below the application makes one itself. linuxDesktop() picks
// the Linux ones; install() hands the process-wide ones to their users (the host environment,
// the network monitor, the location service, the permissions and the sound outputs), and the
// start-up services hand the others to the parts that run them (the idle inhibitor, the session
// screen's ping and cast, the virtual audio output).
#include <QString>
#include <functional>
#include <memory>

#include "mirroring/CastDesktop.h"
#include "platform/AudioOutputs.h"
#include "platform/DesktopSession.h"
#include "platform/DisplayCapabilities.h"
#include "platform/HostEnvironment.h"
#include "platform/IcmpEchoClient.h"
#include "platform/IdleInhibitor.h"
#include "platform/KeyboardViewer.h"
#include "platform/LocationAuthorization.h"
#include "platform/PcmOutputQueue.h"
#include "platform/SettingsOpener.h"
#include "platform/SleepSource.h"
#include "platform/VideoDecoder.h"
#include "platform/VirtualAudioDevice.h"
#include "platform/VirtualMicrophone.h"
#include "platform/WifiMonitor.h"

namespace kavora {

struct PlatformServices {
    std::shared_ptr<const HostEnvironment> host;
    std::function<std::unique_ptr<WifiMonitor>()> makeWifiMonitor;
    std::function<std::unique_ptr<LocationAuthorizationSource>()> makeLocationAuthorization;
    std::function<std::unique_ptr<DisplayCapabilities>()> makeDisplayCapabilities;
    std::function<std::unique_ptr<SettingsOpener>()> makeSettingsOpener;
    std::function<std::unique_ptr<KeyboardViewer>()> makeKeyboardViewer;
    std::function<std::unique_ptr<AudioOutputs>()> makeAudioOutputs;
    std::function<std::unique_ptr<VirtualAudioDevice>()> makeVirtualAudioDevice;
    std::function<std::unique_ptr<VirtualMicrophone>()> makeVirtualMicrophone;
    // For the life of the process; none, with the reason in *error, where the machine has none.
    std::function<std::unique_ptr<IdleInhibitor>(QString* error)> beginIdleInhibitor;
    // Sleep and wake of the machine while the object lives; none, with the reason in *error,
    // where nothing tells of them.
    std::function<std::unique_ptr<SleepSource>(SleepSource::Handler, QString* error)> watchSleep;
    std::function<std::unique_ptr<IcmpEchoClient>()> makeIcmpEchoClient;
    CastDesktop cast;
    // The host preview's decoding sessions and its player's sound output.
    MakeVideoDecoder makeVideoDecoder;
    MakePcmOutputQueue makePcmOutputQueue;

    // Linux: the X display named by xDisplay (empty: $KAVORA_CAPTURE_DISPLAY, else the session's
    // $DISPLAY) for capture, remote control and the display probe; NetworkManager and logind on
    // the system bus, the screen saver and the on-screen keyboard on the session bus; PulseAudio;
    // libavcodec; ICMP echo over a datagram or raw socket.
    // The session is X11 where an X display is named, else the one the environment tells
    // (currentDesktopSession()).
    static PlatformServices linuxDesktop(const QString& xDisplay = {});
    // For that session: X11 (and no graphical session, where every X request fails) through the
    // X display (empty: $DISPLAY); Wayland, with or without XWayland, refuses capture, remote
    // control and the virtual display with the reason logged, as the desktop portal is not used
    // yet.
    static PlatformServices forSession(DesktopSession session, const QString& xDisplay);

    void install() const;
};

}  // namespace kavora
