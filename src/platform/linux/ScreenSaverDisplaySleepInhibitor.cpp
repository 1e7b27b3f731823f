// org.freedesktop.ScreenSaver.Inhibit(application, reason) answers a cookie; UnInhibit(cookie)
// ends it. The screen saver also ends it when this connection to the bus closes.
#include <QDBusMessage>
#include <QDBusReply>

#include "platform/linux/LinuxPlatform.h"

namespace kavora {
namespace {

// The longest begin() may hold up its caller. A service that stays silent for three seconds yields
// an invalid reply, which is handled like a refusal.
constexpr int kCallTimeoutMs = 3000;
const char kService[] = "org.freedesktop.ScreenSaver";
const char kPath[] = "/org/freedesktop/ScreenSaver";
const char kInterface[] = "org.freedesktop.ScreenSaver";

}  // namespace

std::unique_ptr<ScreenSaverInhibitor> ScreenSaverInhibitor::begin(const QDBusConnection& bus,
                                                                  const QString& who,
                                                                  const QString& why,
                                                                  QString* error) {
    if (!bus.isConnected()) {
        if (error) *error = QStringLiteral("not connected to the session bus");
        return nullptr;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Inhibit"));
    call << who << why;
    // The typed reply also checks the answer's signature, so one that carries no quint32 counts as
    // invalid and takes the error path too.
    const QDBusReply<quint32> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid()) {
        if (error) *error = reply.error().message();
        return nullptr;
    }
    // An object is made only once a cookie is in hand, so the destructor has something valid to
    // give back.
    return std::unique_ptr<ScreenSaverInhibitor>(new ScreenSaverInhibitor(bus, reply.value()));
}

// Sends the cookie back without waiting for an answer, so destruction does not hang on a slow
// service, and a failure here goes unnoticed.
ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
        QStringLiteral("UnInhibit"));
    call << cookie_;
    bus_.call(call, QDBus::NoBlock);
}

}  // namespace kavora
