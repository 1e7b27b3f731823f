// The on-screen keyboard onboard, over its D-Bus interface on the session bus: its "Visible"
// property, "Show" and "Hide"; started (a fixed program without arguments) when installed but
// not running.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>

#include "platform/linux/LinuxPlatform.h"

namespace kavora {
namespace {

const char kService[] = "org.onboard.Onboard";
const char kPath[] = "/org/onboard/Onboard/Keyboard";
const char kInterface[] = "org.onboard.Onboard.Keyboard";
constexpr int kCallTimeoutMs = 2000;

class OnboardKeyboardViewer : public KeyboardViewer {
public:
    explicit OnboardKeyboardViewer(QDBusConnection bus) : bus_(std::move(bus)) {}

    bool isAvailable() const override {
        return running() || !QStandardPaths::findExecutable(QStringLiteral("onboard")).isEmpty();
    }
    bool isShowing() const override {
        if (!running()) return false;
        QDBusMessage get = QDBusMessage::createMethodCall(
            QString::fromLatin1(kService), QString::fromLatin1(kPath),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QString::fromLatin1(kInterface) << QStringLiteral("Visible");
        const QDBusMessage reply = bus_.call(get, QDBus::Block, kCallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
        return reply.arguments().first().value<QDBusVariant>().variant().toBool();
    }
    bool show() override {
        if (running()) return call("Show");
        const QString path = QStandardPaths::findExecutable(QStringLiteral("onboard"));
        return !path.isEmpty() && QProcess::startDetached(path, {});
    }
    void hide() override {
        if (running()) call("Hide");
    }

private:
    bool running() const {
        return bus_.isConnected() && bus_.interface() &&
               bus_.interface()->isServiceRegistered(QString::fromLatin1(kService));
    }
    bool call(const char* method) {
        const QDBusMessage message = QDBusMessage::createMethodCall(
            QString::fromLatin1(kService), QString::fromLatin1(kPath),
            QString::fromLatin1(kInterface), QString::fromLatin1(method));
        return bus_.call(message, QDBus::Block, kCallTimeoutMs).type() ==
               QDBusMessage::ReplyMessage;
    }

    QDBusConnection bus_;
};

}  // namespace

std::unique_ptr<KeyboardViewer> makeOnboardKeyboardViewer(const QDBusConnection& sessionBus) {
    return std::make_unique<OnboardKeyboardViewer>(sessionBus);
}

}  // namespace kavora
