// The built application as a user starts it: one instance per session, and a clean end with
// exit code 0 on the quit signals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>

#include "support/TestUtil.h"

namespace kavora {
namespace {

// Listening on port 0 lets the system choose a free port. The probe closes on return, which leaves
// the port open for the application to bind.
std::uint16_t freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A private session: runtime, cache and config folders, and a defaults file that keeps every
// port of the application on free loopback ports.
class Session {
public:
    // Each session gets folders and ports of its own, so the instance lock of one does not affect
    // another, nor a copy the user is running.
    Session() {
        for (const char* sub : {"runtime", "cache", "config", "data"})
            QDir().mkpath(dir_.file(sub));
        ::chmod(QFile::encodeName(dir_.file("runtime")).constData(), 0700);
        QSettings defaults(dir_.file("defaults.ini"), QSettings::IniFormat);
        defaults.setValue("NetworkPorts/discoveryDestination", "127.0.0.1");
        for (const char* port : {"discovery", "discoveryBind", "fileServer", "localAudio",
                                 "inboundRtsp", "inboundMirror", "virtualMicrophone"})
            defaults.setValue(QStringLiteral("NetworkPorts/") + port, freePort());
        // Writes the file to disk now, because the application reads it from another process.
        defaults.sync();
    }

    void start(QProcess& process) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", dir_.file("runtime"));
        env.insert("XDG_CACHE_HOME", dir_.file("cache"));
        env.insert("XDG_CONFIG_HOME", dir_.file("config"));
        env.insert("XDG_DATA_HOME", dir_.file("data"));
        // Never the sound server other tests use: the application would load its output there.
        env.insert("PULSE_SERVER", "unix:" + dir_.file("runtime/no-pulse-here"));
        env.insert("KAVORA_DEFAULTS_FILE", dir_.file("defaults.ini"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Keeps the application off the session bus of the user who runs the tests.
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        process.setProcessEnvironment(env);
        // Joins error output to standard output, so one readAll() returns the messages of both.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(KAVORA_APP_EXECUTABLE), {});
    }

    // True once the process holds the instance lock (it is in /proc/locks under its pid).
    static bool holdsALock(qint64 pid) {
        // The pid is searched with a space on both sides, so 123 does not match a line for 1234.
        QFile locks("/proc/locks");
        if (!locks.open(QIODevice::ReadOnly)) return false;
        const QByteArray needle = " " + QByteArray::number(pid) + " ";
        for (const QByteArray& line : locks.readAll().split('\n'))
            if (line.contains("FLOCK") && line.contains(needle)) return true;
        return false;
    }

    // The text of the application's log files.
    QString log() const {
        QString text;
        QDir folder(dir_.file("cache/com.kavora.KavoraPub"));
        for (const QString& name : folder.entryList({"*.log*"}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly)) text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

private:
    test::TempDir dir_;
};

// Holding the lock is the sign of life used here; a process that fails to start runs into the
// timeout and gives false.
bool startedUp(QProcess& app) {
    return test::waitUntil([&] { return Session::holdsALock(app.processId()); }, 30000);
}

// Returns -1 for anything but an orderly exit. A process that hangs is killed and reaped first,
// and one ended by the signal itself counts as a crash, so 0 proves that the application handled
// the signal.
int exitCodeAfter(QProcess& app, int signal) {
    ::kill(static_cast<pid_t>(app.processId()), signal);
    if (!app.waitForFinished(30000)) {
        app.kill();
        app.waitForFinished();
        return -1;
    }
    return app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
}

// Both processes share one session and therefore one runtime folder, which brings them into
// conflict. The first must hold the lock before the second starts, or it would be open which of
// them wins.
TEST(ApplicationProcess, ASecondStartEndsAtOnceAndTheFirstKeepsRunning) {
    Session session;
    QProcess first;
    session.start(first);
    ASSERT_TRUE(startedUp(first)) << first.readAll().toStdString();

    QProcess second;
    session.start(second);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    // The output is still unread here, because the readAll() in the check above runs only if that
    // check fails.
    EXPECT_TRUE(QString::fromUtf8(second.readAll()).contains("another instance"));

    // Lets events run for a moment, so that an end of the first process would be noticed before
    // its state is read.
    test::spin(300);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(exitCodeAfter(first, SIGTERM), 0) << first.readAll().toStdString();
}

TEST(ApplicationProcess, QuitSignalsEndItCleanlyWithExitCodeZero) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // A new session for each signal means that the log holds the lines of this run alone.
        Session session;
        QProcess app;
        session.start(app);
        ASSERT_TRUE(startedUp(app)) << app.readAll().toStdString();
        EXPECT_EQ(exitCodeAfter(app, signal), 0) << app.readAll().toStdString();
        // Read after the process has ended, when its last lines have been written.
        const QString log = session.log();
        EXPECT_TRUE(log.contains(QString(94, '*'))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("signal %1 received: quitting").arg(signal)));
        EXPECT_TRUE(log.contains("application terminates"));
    }
}

}  // namespace
}  // namespace kavora
