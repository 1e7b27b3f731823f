// kavora-dnssd-netns-helper: the advertisement test's side inside the network namespace that the
// test made ("ip netns exec"). It runs a D-Bus system bus and an Avahi daemon of its own (their
// files in the work folder, /run replaced by an empty one in a mount namespace of its own, so
// that nothing of the machine's daemons is seen or touched), registers the services through the
// stream server's advertisement (or, given "http" after the folder, the file server's
// announcement) and prints what avahi-browse finds:
//   result <what> <code>           a register call's result
//   browse <type> <avahi-browse line>
//   gone <type>                    the type's services were withdrawn
// It refuses to run in the network namespace of the process that started it (exit 3).
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <functional>

#include "fileshare/HttpServiceAnnouncer.h"
#include "streamserver/dnssd.h"
#include "support/NetworkNamespace.h"

namespace {

constexpr char kName[] = "Kavora Test";
constexpr unsigned short kPort = 51040;
const char kHardwareAddress[] = "\x0a\xbc\x12\x34\x56\x78";

bool writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    return true;
}

QStringList browse(const char* type) {
    QProcess p;
    p.start("avahi-browse", {"--resolve", "--terminate", "--parsable", "--no-db-lookup", type});
    p.waitForFinished(10000);
    QStringList resolved;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith("=;")) resolved << line;
    return resolved;
}

void result(const char* what, int code) {
    std::printf("result %s %d\n", what, code);
    std::fflush(stdout);
}

int fail(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && !(args.size() == 3 && args[2] == QLatin1String("http")))
        return fail("usage: kavora-dnssd-netns-helper <work folder> [http]");
    if (!kavora::test::inOwnNetworkNamespace())
        return std::fprintf(stderr, "refusing to run outside a network namespace of its own\n"), 3;
    const QDir work(args[1]);

    // A /run of our own: the daemon's pid file and socket go there, the machine's stay unseen.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_SLAVE | MS_REC, nullptr) ||
        ::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0)
        return fail("cannot make a private /run");

    const QString bus = work.filePath("system_bus_socket");
    const QString busConfig = work.filePath("bus.conf");
    const QString avahiConfig = work.filePath("avahi-daemon.conf");
    writeFile(busConfig, QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)")
                             .arg(bus)
                             .toUtf8());
    writeFile(avahiConfig,
              "[server]\nuse-ipv4=yes\nuse-ipv6=no\nenable-dbus=yes\n"
              "[wide-area]\nenable-wide-area=no\n"
              "[publish]\npublish-hinfo=no\npublish-workstation=no\n");
    const QString busAddress = "unix:path=" + bus;
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", busAddress.toUtf8());

    // The daemons end with this helper, however it ends.
    QProcess dbus, avahi;
    for (QProcess* daemon : {&dbus, &avahi})
        daemon->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    dbus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    dbus.start("dbus-daemon", {"--config-file=" + busConfig, "--nofork", "--nopidfile"});
    if (!dbus.waitForStarted(5000) || !waitFor([&] { return QFile::exists(bus); }, 10000))
        return fail("the private D-Bus did not start");
    avahi.setProcessChannelMode(QProcess::MergedChannels);
    avahi.setStandardOutputFile(work.filePath("avahi-daemon.log"));
    avahi.start("avahi-daemon", {"--file=" + avahiConfig, "--no-drop-root", "--no-chroot",
                                 "--no-rlimits", "--no-proc-title"});
    const bool running =
        avahi.waitForStarted(5000) &&
        waitFor([] { return QProcess::execute("avahi-daemon", {"--check"}) == 0; }, 10000);
    int rc = 0;
    if (!running) {
        rc = fail("the private avahi-daemon did not start");
    } else if (args.size() == 3) {
        const char* type = kavora::HttpServiceAnnouncer::kServiceType;
        {
            kavora::HttpServiceAnnouncer announcer;
            result("http", announcer.announce(QStringLiteral("Kavora Files"), 56000) ? 1 : 0);
            QStringList found;
            waitFor([&] { return !(found = browse(type)).isEmpty(); }, 15000);
            for (const QString& line : found)
                std::printf("browse %s %s\n", type, qPrintable(line));
            announcer.withdraw();
            if (waitFor([&] { return browse(type).isEmpty(); }, 15000))
                std::printf("gone %s\n", type);
        }
        std::fflush(stdout);
    } else {
        int error = -1;
        dnssd_t* off = dnssd_init(0, &error);
        result("init-off", error);
        result("raop-off", dnssd_register_raop(off, "Switched Off", kPort, kHardwareAddress, 6, 0));
        dnssd_t* on = dnssd_init(1, &error);
        result("init", error);
        result("raop", dnssd_register_raop(on, kName, kPort, kHardwareAddress, 6, 1));
        result("raop-again", dnssd_register_raop(on, kName, kPort, kHardwareAddress, 6, 1));
        result("airplay", dnssd_register_airplay(on, kName, kPort + 1, kHardwareAddress, 6));
        result("airplay-again", dnssd_register_airplay(on, kName, kPort + 1, kHardwareAddress, 6));

        for (const char* type : {"_raop._tcp", "_airplay._tcp"}) {
            QStringList found;
            waitFor([&] { return !(found = browse(type)).isEmpty(); }, 15000);
            for (const QString& line : found)
                std::printf("browse %s %s\n", type, qPrintable(line));
        }
        dnssd_unregister_raop(on);
        dnssd_unregister_airplay(on);
        for (const char* type : {"_raop._tcp", "_airplay._tcp"})
            if (waitFor([&] { return browse(type).isEmpty(); }, 15000))
                std::printf("gone %s\n", type);
        dnssd_destroy(on);
        dnssd_destroy(off);
        std::fflush(stdout);
    }
    avahi.terminate();
    avahi.waitForFinished(5000);
    dbus.terminate();
    dbus.waitForFinished(5000);
    return rc;
}
