// org.freedesktop.login1.Manager's PrepareForSleep(bool) signal: true before the machine sleeps,
// false after it woke.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>

#include "platform/linux/LinuxPlatform.h"

namespace kavora {
namespace {

constexpr char kLogin1[] = "org.freedesktop.login1";

class LogindSleepSource final : public QObject, public SleepSource {
    Q_OBJECT
public:
    LogindSleepSource(QDBusConnection bus, Handler handler)
        : bus_(std::move(bus)), handler_(std::move(handler)) {}
    ~LogindSleepSource() override {
        bus_.disconnect(QString::fromLatin1(kLogin1), QStringLiteral("/org/freedesktop/login1"),
                        QStringLiteral("org.freedesktop.login1.Manager"),
                        QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    }
    bool connectSignal() {
        return bus_.connect(QString::fromLatin1(kLogin1), QStringLiteral("/org/freedesktop/login1"),
                            QStringLiteral("org.freedesktop.login1.Manager"),
                            QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    }

private slots:
    void prepareForSleep(bool sleeping) {
        if (handler_) handler_(sleeping);
    }

private:
    QDBusConnection bus_;
    Handler handler_;
};

}  // namespace

std::unique_ptr<SleepSource> makeLogindSleepSource(const QDBusConnection& bus,
                                                   SleepSource::Handler handler, QString* error) {
    auto fail = [error](const QString& reason) {
        if (error) *error = reason;
        return std::unique_ptr<SleepSource>();
    };
    if (!bus.isConnected()) return fail(QStringLiteral("not connected to the bus"));
    QDBusConnectionInterface* names = bus.interface();
    if (!names || !names->isServiceRegistered(QString::fromLatin1(kLogin1)).value())
        return fail(QStringLiteral("no login manager on the bus"));
    auto source = std::make_unique<LogindSleepSource>(bus, std::move(handler));
    if (!source->connectSignal())
        return fail(QStringLiteral("cannot follow the login manager's sleep signal"));
    return source;
}

}  // namespace kavora

#include "LogindSleepSource.moc"
