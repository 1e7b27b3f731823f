#include <QApplication>
#include <QIcon>

#include "app/AppDelegate.h"
#include "app/PlatformServices.h"
#include "app/QuitSignals.h"
#include "core/InputLimits.h"
#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalSockets.h"
#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "mirroring/AudioOutputSwitcher.h"
#include "platform/AsyncSocket.h"
#include "platform/BundleInfo.h"
#include "platform/UserDefaults.h"

int main(int argc, char** argv) {
    using namespace kavora;
    QApplication app(argc, argv);
    // The terminal shows warnings and errors; every line with --verbose or KAVORA_VERBOSE=1
    // (the log file keeps every line either way).
    log::setTerminalVerbose(QCoreApplication::arguments().contains(QStringLiteral("--verbose")) ||
                            qEnvironmentVariable("KAVORA_VERBOSE") == QLatin1String("1"));
    QApplication::setApplicationName(QString::fromLatin1(kBundleName));
    QApplication::setApplicationVersion(QString::fromLatin1(kShortVersion));
    // The installed launcher entry and icon carry the bundle identifier's name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kBundleIdentifier));
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(kBundleIdentifier)));
    QApplication::setQuitOnLastWindowClosed(false);
    NetworkPorts::current().loadOverrides(UserDefaults::standard());
    Timings::current().loadOverrides(UserDefaults::standard());
    InputLimits::current().loadOverrides(UserDefaults::standard());

    int code = 0;
    {
        const PlatformServices platform = PlatformServices::linuxDesktop();
        AppDelegate delegate(StartupServices::defaults(platform));
        QuitSignals quitSignals([](int) { QCoreApplication::quit(); });
        if (delegate.applicationWillFinishLaunching()) {
            delegate.applicationDidFinishLaunching();
            // The virtual output that casts route the system sound to, for the life of the
            // process; a default output that a cast never gave back (the last run crashed) is
            // restored first.
            audio_recover_default_output();
            const auto kavoraAudio = platform.makeVirtualAudioDevice();
            if (!kavoraAudio->start(kKavoraAudioDeviceName, NetworkPorts::current().loopback,
                                    NetworkPorts::current().localAudio))
                KVLogWarn(
                    "no virtual audio output \"{}\" on the sound server (is PulseAudio or "
                    "PipeWire's pulse server running?): this computer's own sound is not "
                    "cast; sound that reaches UDP port {} still is",
                    kKavoraAudioDeviceName, NetworkPorts::current().localAudio);
            // The microphone that the receiver's microphone reaches other applications through.
            const auto kavoraMic = platform.makeVirtualMicrophone();
            if (!kavoraMic->start(QStringLiteral("KavoraMic"), NetworkPorts::current().loopback,
                                  NetworkPorts::current().virtualMicrophone))
                KVLogWarn(
                    "no virtual microphone \"KavoraMic\" on the sound server: the receiver's "
                    "microphone is not offered to other applications");
            code = QApplication::exec();
        }
    }
    // The receiver sockets end while the event loop can still take their last steps.
    KavoraGlobal::releaseSockets();
    AsyncSocket::waitForAllToEnd(2000);
    KavoraGlobal::releaseQueues();
    log::shutdown();
    return code;
}
