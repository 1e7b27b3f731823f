/*
 * Starts a dbus-daemon, learns its address from its standard output, and opens numbered
 * connections to it. The constructor reports no error: address_ simply stays empty, so callers
 * check address() before connect().
 */
#include "support/PrivateDBus.h"

#include <QElapsedTimer>

namespace kavora::test {

PrivateDBus::PrivateDBus() {
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--nosyslog"), QStringLiteral("--print-address"),
                          QStringLiteral("--address=unix:dir=") + dir_.path()});
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_.start();
    if (!daemon_.waitForStarted(10000)) return;
    QByteArray line;
    QElapsedTimer timer;
    timer.start();
    // The address may arrive in pieces, so output is gathered up to the newline. An exited daemon
    // or ten seconds without a full line ends the wait.
    while (!line.contains('\n') && timer.elapsed() < 10000) {
        daemon_.waitForReadyRead(1000);
        line += daemon_.readAllStandardOutput();
        if (daemon_.state() != QProcess::Running) break;
    }
    if (line.contains('\n')) address_ = QString::fromUtf8(line.left(line.indexOf('\n')));
}

PrivateDBus::~PrivateDBus() {
    // Connections close while the daemon is still running.
    for (const QString& name : connectionNames_)
        QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
}

QDBusConnection PrivateDBus::connect() {
    // Shared by all instances, because Qt keeps connections by name across the process and would
    // hand back an existing one for a repeated name.
    static int counter = 0;
    const QString name = QStringLiteral("kavora-test-bus-%1").arg(++counter);
    connectionNames_.append(name);
    return QDBusConnection::connectToBus(address_, name);
}

}  // namespace kavora::test
