/*
 * Opens the on-screen keyboard for the KeyboardViewer pane and refuses the other panes. open()
 * tries a running onboard over D-Bus, then starts onboard, then gnome-control-center, and stops at
 * the first that succeeds. canOpen() checks the same three candidates without starting anything,
 * so a true answer there does not promise that open() succeeds.
 */
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "platform/linux/LinuxPlatform.h"

namespace kavora {
namespace {

const char kOnboardService[] = "org.onboard.Onboard";
const char kOnboardPath[] = "/org/onboard/Onboard/Keyboard";
const char kOnboardInterface[] = "org.onboard.Onboard.Keyboard";

// False as well when there is no session bus, since bus.interface() is null without a connection.
bool onboardRunning() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QString::fromLatin1(kOnboardService));
}

bool showRunningOnboard() {
    if (!onboardRunning()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kOnboardService), QString::fromLatin1(kOnboardPath),
        QString::fromLatin1(kOnboardInterface), QStringLiteral("Show"));
    // Blocks the caller for up to 2 seconds. An error reply or a timeout counts as failure, and
    // open() then goes on to start a program.
    return bus.call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}

// Fixed programs with fixed arguments, started without a shell.
bool startInstalled(const QString& program, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(program);
    // True means the process was started, not that its window is showing.
    return !path.isEmpty() && QProcess::startDetached(path, arguments);
}

bool installed(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

class DesktopSettingsOpener : public SettingsOpener {
public:
    bool canOpen(SettingsPane pane) const override {
        return pane == SettingsPane::KeyboardViewer &&
               (onboardRunning() || installed(QStringLiteral("onboard")) ||
                installed(QStringLiteral("gnome-control-center")));
    }
    bool open(SettingsPane pane) override {
        if (pane != SettingsPane::KeyboardViewer) return false;
        return showRunningOnboard() || startInstalled(QStringLiteral("onboard"), {}) ||
               startInstalled(QStringLiteral("gnome-control-center"),
                              {QStringLiteral("universal-access")});
    }
};

}  // namespace

std::unique_ptr<SettingsOpener> makeDesktopSettingsOpener() {
    return std::make_unique<DesktopSettingsOpener>();
}

}  // namespace kavora
