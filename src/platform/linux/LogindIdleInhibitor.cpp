// org.freedesktop.login1.Manager.Inhibit("idle", who, why, "block") hands back a descriptor; the
// inhibitor lasts until every copy of it is closed.
#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

#include "platform/linux/LinuxPlatform.h"

namespace kavora {
namespace {

// Passed to the blocking call below, so a login manager that doesn't answer holds the calling
// thread for at most three seconds.
constexpr int kCallTimeoutMs = 3000;

// Ties the inhibitor's life to the object's: destruction closes the descriptor. Copying is deleted
// because two owners would close the same number twice, and the second close could hit an
// unrelated file opened in between.
class LogindIdleInhibitor final : public IdleInhibitor {
public:
    explicit LogindIdleInhibitor(int fd) : fd_(fd) {}
    ~LogindIdleInhibitor() override { ::close(fd_); }
    LogindIdleInhibitor(const LogindIdleInhibitor&) = delete;
    LogindIdleInhibitor& operator=(const LogindIdleInhibitor&) = delete;

private:
    int fd_;
};

}  // namespace

std::unique_ptr<IdleInhibitor> beginLogindIdleInhibitor(const QDBusConnection& bus,
                                                        const QString& who, const QString& why,
                                                        QString* error) {
    // Each failure returns a null pointer through here; error may be null, and after a success
    // *error is left as it was.
    auto fail = [error](const QString& reason) {
        if (error) *error = reason;
        return std::unique_ptr<IdleInhibitor>();
    };
    if (!bus.isConnected()) return fail(QStringLiteral("not connected to the bus"));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("idle") << who << why << QStringLiteral("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid()) return fail(reply.error().message());
    if (!reply.value().isValid())
        return fail(QStringLiteral("the login manager sent no descriptor"));
    // The reply's descriptor closes with the reply; keep a copy of our own.
    const int fd = fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return fail(QStringLiteral("cannot keep the inhibitor descriptor"));
    // The copy is close-on-exec, so a program started by this process cannot inherit it and keep
    // the inhibitor alive after the object is gone.
    return std::make_unique<LogindIdleInhibitor>(fd);
}

}  // namespace kavora
