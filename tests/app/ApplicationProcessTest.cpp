// The built application as a user starts it: one instance per session, starting it again shows
// the running one's window, and a clean end with exit code 0 on the quit signals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>

#include "support/TestUtil.h"
#include "support/XvfbServer.h"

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
    Session() {
        for (const char* sub : {"runtime", "cache", "config", "data"})
            QDir().mkpath(dir_.file(sub));
        ::chmod(QFile::encodeName(dir_.file("runtime")).constData(), 0700);
        QSettings defaults(dir_.file("defaults.ini"), QSettings::IniFormat);
        defaults.setValue("NetworkPorts/discoveryDestination", "127.0.0.1");
        // The update check asks a loopback port where nothing listens, never the service.
        defaults.setValue("KavoraUpdateEndpoint",
                          QStringLiteral("https://127.0.0.1:%1/app_update.php").arg(freePort()));
        for (const char* port : {"discovery", "discoveryBind", "fileServer", "localAudio",
                                 "inboundRtsp", "inboundMirror", "virtualMicrophone"})
            defaults.setValue(QStringLiteral("NetworkPorts/") + port, freePort());
        defaults.sync();
    }

    // The sender's name is known: no first-start prompt opens beside the main window.
    void setSenderName(const QString& name) {
        QSettings defaults(dir_.file("defaults.ini"), QSettings::IniFormat);
        defaults.setValue("KavoraMacClientName", name);
    }

    // Every log line on standard error (KAVORA_VERBOSE=1), and the command-line arguments.
    bool verbose = true;
    QStringList arguments;

    // display: an X display to run on; Qt's offscreen platform when empty.
    void start(QProcess& process, const QString& display = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", dir_.file("runtime"));
        env.insert("XDG_CACHE_HOME", dir_.file("cache"));
        env.insert("XDG_CONFIG_HOME", dir_.file("config"));
        env.insert("XDG_DATA_HOME", dir_.file("data"));
        // Never the sound server other tests use: the application would load its output there.
        env.insert("PULSE_SERVER", "unix:" + dir_.file("runtime/no-pulse-here"));
        env.insert("KAVORA_DEFAULTS_FILE", dir_.file("defaults.ini"));
        if (display.isEmpty()) {
            env.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("DISPLAY", display);
        }
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        if (verbose)
            env.insert("KAVORA_VERBOSE", "1");
        else
            env.remove("KAVORA_VERBOSE");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(KAVORA_APP_EXECUTABLE), arguments);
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

// The application's top-level windows as the X server sees them, and the window manager's
// request to close one (what a title bar's close button sends).
class XWindows {
public:
    explicit XWindows(const QString& display)
        : connection_(xcb_connect(display.toLatin1().constData(), nullptr)) {}
    ~XWindows() { xcb_disconnect(connection_); }
    bool ok() const { return !xcb_connection_has_error(connection_); }

    // The main window: the process's largest top-level window (0 when it has none).
    xcb_window_t mainWindowOf(qint64 pid) {
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        xcb_window_t best = 0;
        int bestArea = 0;
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr);
        if (!tree) return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* prop = xcb_get_property_reply(
                connection_,
                xcb_get_property(connection_, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                nullptr);
            const bool ours = prop && xcb_get_property_value_length(prop) == 4 &&
                              *static_cast<const std::uint32_t*>(xcb_get_property_value(prop)) ==
                                  std::uint32_t(pid);
            free(prop);
            if (!ours) continue;
            auto* geometry = xcb_get_geometry_reply(
                connection_, xcb_get_geometry(connection_, children[i]), nullptr);
            const int area = geometry ? geometry->width * geometry->height : 0;
            free(geometry);
            if (area > bestArea) {
                bestArea = area;
                best = children[i];
            }
        }
        free(tree);
        return best;
    }
    bool isViewable(xcb_window_t window) {
        auto* attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        return viewable;
    }
    void askToClose(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::uint16_t(strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }
    xcb_connection_t* connection_;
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

TEST(ApplicationProcess, StartingItAgainShowsTheClosedWindowOfTheRunningInstance) {
    // A desktop without a tray: the only way back to a closed window is to start the
    // application again.
    if (!test::XvfbServer::isInstalled()) GTEST_SKIP() << "no Xvfb";
    test::XvfbServer screen;
    ASSERT_FALSE(screen.display().isEmpty());
    XWindows x(screen.display());
    ASSERT_TRUE(x.ok());
    Session session;
    session.setSenderName("Tester");
    QProcess first;
    session.start(first, screen.display());
    ASSERT_TRUE(startedUp(first)) << first.readAll().toStdString();
    xcb_window_t window = 0;
    ASSERT_TRUE(test::waitUntil(
        [&] { return (window = x.mainWindowOf(first.processId())) && x.isViewable(window); },
        30000));

    x.askToClose(window);
    ASSERT_TRUE(test::waitUntil([&] { return !x.isViewable(window); }, 10000));
    EXPECT_EQ(first.state(), QProcess::Running);  // closing the window is not quitting

    QProcess second;
    session.start(second, screen.display());
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const xcb_window_t now = x.mainWindowOf(first.processId());
            return now && x.isViewable(now);
        },
        10000));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(session.log().contains("started again: showing the main window"));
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

TEST(ApplicationProcess, TheTerminalShowsWarningsAndErrorsUnlessVerbose) {
    struct Case {
        const char* what;
        bool verboseEnvironment;
        QStringList arguments;
        bool everyLine;
    };
    const Case cases[] = {
        {"quiet by default", false, {}, false},
        {"--verbose", false, {"--verbose"}, true},
        {"KAVORA_VERBOSE=1", true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session session;
        session.verbose = c.verboseEnvironment;
        session.arguments = c.arguments;
        QProcess app;
        session.start(app);
        ASSERT_TRUE(startedUp(app)) << app.readAll().toStdString();
        test::spin(300);
        EXPECT_EQ(exitCodeAfter(app, SIGTERM), 0);
        const QString terminal = QString::fromUtf8(app.readAll());
        // The log file has every line whatever the terminal shows: levelled and system-log ones.
        const QString log = session.log();
        EXPECT_TRUE(log.contains(QString(94, '*')));
        EXPECT_TRUE(log.contains("network monitoring:"));
        EXPECT_EQ(terminal.contains(QString(94, '*')), c.everyLine) << terminal.toStdString();
        EXPECT_EQ(terminal.contains("network monitoring:"), c.everyLine) << terminal.toStdString();
        EXPECT_EQ(terminal.contains("[info]"), c.everyLine) << terminal.toStdString();
        // No sound server here: its warning shows either way, and says what is missing.
        EXPECT_TRUE(terminal.contains("no virtual audio output")) << terminal.toStdString();
        EXPECT_TRUE(terminal.contains("own sound is not cast")) << terminal.toStdString();
    }
}

}  // namespace
}  // namespace kavora
