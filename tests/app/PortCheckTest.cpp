// Who listens on the inbound server's ports one check after start, and the single restart when
// nobody does.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QProcess>
#include <QTcpServer>

#include "Fakes.h"
#include "app/PortCheck.h"
#include "app/ReceiverService.h"
#include "core/KavoraGlobal.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "support/FakeHostEnvironment.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"

namespace kavora {
namespace {

// A process of its own that listens on a free loopback port until its input closes.
class OtherProcessListener {
public:
    // The child binds port 0, so the kernel picks the number, and prints it as its first line. It
    // flushes at once because Python buffers output to a pipe, and the parent would otherwise wait
    // for a line that stays in the buffer. The blocking read then keeps the socket open.
    OtherProcessListener() {
        process_.start("python3", {"-c",
                                   "import socket, sys\n"
                                   "s = socket.socket()\n"
                                   "s.bind(('127.0.0.1', 0))\n"
                                   "s.listen()\n"
                                   "print(s.getsockname()[1], flush=True)\n"
                                   "sys.stdin.read()\n"});
        // If python3 is not there or prints nothing in time, port_ stays 0.
        if (process_.waitForStarted() && process_.waitForReadyRead(20000))
            port_ = static_cast<std::uint16_t>(process_.readLine().trimmed().toUInt());
    }
    // Closing the child's input ends its read, and with it the script. A child that has not gone
    // after five seconds is killed, and the last wait makes sure it has ended before the QProcess
    // is destroyed.
    ~OtherProcessListener() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished();
    }
    std::uint16_t port() const { return port_; }

private:
    QProcess process_;
    std::uint16_t port_ = 0;
};

std::uint16_t freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // The number is read before probe is destroyed, so it is still valid, and the socket is closed
    // by the time the caller gets it.
    return probe.serverPort();  // closed again when probe goes
}

TEST(PortCheck, ReadsListeningSocketsOfOnePort) {
    // Port 0x1F90 = 8080, 0xC7E6 = 51174.
    const QByteArray tcp =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n"
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000 "
        "       0 4711 1 0000000000000000 100 0 0 10 0\n"
        "   1: 0100007F:1F90 0100007F:C7E6 01 00000000:00000000 00:00000000 00000000  1000 "
        "       0 4712 1 0000000000000000 20 4 30 10 -1\n"  // an accepted connection
        "   2: 00000000:C7E6 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0 "
        "       0 4713 1 0000000000000000 100 0 0 10 0\n";
    // The IPv6 table has the same columns but addresses of 32 hex digits, so the port has to be
    // found by the colon and not by a fixed position.
    const QByteArray tcp6 =
        "  sl  local_address                         remote_address                        st "
        "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 00000000000000000000000000000000:1F90 00000000000000000000000000000000:0000 0A "
        "00000000:00000000 00:00000000 00000000  1000        0 4714 1 0000000000000000 100 0 0 "
        "10 0\n";
    // Rows 0 and 1 both have local port 1F90, but only row 0 is in state 0A, listening. Row 1 is
    // in state 01, established, so its inode 4712 must not appear.
    EXPECT_EQ(listeningSocketInodes(tcp, 8080), (std::set<std::uint64_t>{4711}));
    // C7E6 is also the remote port of row 1. Only the local column counts, which leaves row 2 and
    // its inode 4713.
    EXPECT_EQ(listeningSocketInodes(tcp, 51174), (std::set<std::uint64_t>{4713}));
    EXPECT_TRUE(listeningSocketInodes(tcp, 80).empty());
    EXPECT_EQ(listeningSocketInodes(tcp6, 8080), (std::set<std::uint64_t>{4714}));
    EXPECT_TRUE(listeningSocketInodes("", 8080).empty());
    // A row too short to hold the columns is passed over without an error, just like an empty
    // table.
    EXPECT_TRUE(listeningSocketInodes("header only\n   0: garbage\n", 8080).empty());
}

// Walks one listening socket through the possible answers by changing only the fake files and
// links. The fake is installed again after each change, before the next question is asked.
TEST(PortCheck, ReadsTheMachineThroughTheHostEnvironment) {
    test::FakeHostEnvironment machine;
    machine.files["/proc/net/tcp"] =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n"
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000 "
        "       0 4711 1 0000000000000000 100 0 0 10 0\n";
    // A descriptor that is no socket must be passed over without spoiling the search.
    machine.links["/proc/self/fd/3"] = "/dev/null";
    machine.links["/proc/self/fd/7"] = "socket:[4711]";
    // A socket held by process 1 must not count as ours; only the links under /proc/self do.
    machine.links["/proc/1/fd/7"] = "socket:[4712]";
    machine.install();
    // The table gives inode 4711 for port 8080, and descriptor 7 of this process links to
    // socket:[4711], so the listener is ours.
    EXPECT_EQ(whoListensOn(8080), PortListener::Ours);
    EXPECT_EQ(whoListensOn(80), PortListener::Nobody);
    machine.links.remove("/proc/self/fd/7");
    machine.install();
    // The table still shows a listener with inode 4711, but no descriptor of this process leads to
    // it any more, so it belongs to someone else.
    EXPECT_EQ(whoListensOn(8080), PortListener::Another);
    machine.files.clear();
    machine.install();
    QString error;
    // With no table to read, the answer is empty and comes with an error text. That is kept apart
    // from Nobody, which is a definite finding.
    EXPECT_EQ(whoListensOn(8080, &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
    // The host environment is process-wide, and the next test needs the real one.
    test::restoreHostEnvironment();
}

// The same three answers on the real machine, with live sockets instead of prepared tables.
TEST(PortCheck, TellsOursAnotherProcessesAndNobodysApart) {
    QTcpServer ours;
    ASSERT_TRUE(ours.listen(QHostAddress::LocalHost, 0));
    QTcpServer ours6;
    // IPv6 may be switched off on the machine, so its check runs only if the listen succeeded.
    const bool haveIpv6 = ours6.listen(QHostAddress::LocalHostIPv6, 0);
    OtherProcessListener other;
    ASSERT_NE(other.port(), 0);
    EXPECT_EQ(whoListensOn(ours.serverPort()), PortListener::Ours);
    if (haveIpv6) {
        EXPECT_EQ(whoListensOn(ours6.serverPort()), PortListener::Ours);
    }
    EXPECT_EQ(whoListensOn(other.port()), PortListener::Another);
    EXPECT_EQ(whoListensOn(freePort()), PortListener::Nobody);
}

// Who should hold a port in a test case; hold() turns the value into a real situation on the
// machine.
enum class Holder { Ours, Nobody, Another };

class PortWatchdogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Timings::current().portCheckDelay = 600000;  // checked by hand below
    }
    void TearDown() override {
        NetworkPorts::reset();
        Timings::reset();
    }

    // Sets up the wanted holder and returns its port number. The listeners go into the fixture's
    // vectors, because a port stays held only as long as its object lives.
    std::uint16_t hold(Holder holder) {
        switch (holder) {
            case Holder::Ours: {
                auto& server = ours.emplace_back(std::make_unique<QTcpServer>());
                server->listen(QHostAddress::Any, 0);
                return server->serverPort();
            }
            case Holder::Another:
                return others.emplace_back(std::make_unique<OtherProcessListener>())->port();
            case Holder::Nobody:
                break;
        }
        // Reached for Nobody: a port that was just free and that no one listens on.
        return freePort();
    }

    // Held by pointer because neither QTcpServer nor the listener around QProcess can be moved
    // when a vector grows.
    std::vector<std::unique_ptr<QTcpServer>> ours;
    std::vector<std::unique_ptr<OtherProcessListener>> others;
};

// Runs the check by hand for five pairs of holders. A restart is expected when at least one port
// has no listener, and it happens once even if both are free. A port held by another process does
// not cause one.
TEST_F(PortWatchdogTest, RestartsOnceOnlyWhenNobodyListens) {
    struct Case {
        const char* name;
        Holder mirror, rtsp;
        bool restart;
        const char* mirrorLine;
        const char* rtspLine;
    };
    const Case cases[] = {
        {"both ours", Holder::Ours, Holder::Ours, false, "is current process listened",
         "is current process listened"},
        {"mirror port free", Holder::Nobody, Holder::Ours, true, "not listen",
         "is current process listened"},
        {"rtsp port free", Holder::Ours, Holder::Nobody, true, "is current process listened",
         "not listen"},
        {"both free: still one restart", Holder::Nobody, Holder::Nobody, true, "not listen",
         "not listen"},
        {"rtsp port held by another process", Holder::Ours, Holder::Another, false,
         "is current process listened", "isn't current process listened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ports are set before the service is made, since the check and the expected log
        // lines use these numbers.
        NetworkPorts::current().inboundMirror = hold(c.mirror);
        NetworkPorts::current().inboundRtsp = hold(c.rtsp);
        test::Journal journal;
        // The fake service opens no sockets, so what the check finds on the two ports is decided
        // by hold() alone.
        test::FakeRaopService raop(journal);
        {
            ReceiverService service(raop.seams());
            service.startAirPlayRaopServicePack();
            // Drops the entries of the first start, so the journal then holds only what the check
            // itself caused.
            journal.clear();
            test::LogCapture logs;
            service.checkAirPlayServerStatus();
            if (c.restart) {
                EXPECT_EQ(journal.entries(), QStringList({"service.stop", "service.destroy",
                                                          "service.init", "service.start"}));
                // One record comes from the first start and one from the restart; a second restart
                // would make it three.
                ASSERT_EQ(raop.initRecords.size(), 2u);
                EXPECT_EQ(raop.initRecords[1], raop.initRecords[0]);  // the same record
                // The first handle is stopped and destroyed exactly once, and the second is not
                // touched.
                EXPECT_EQ(raop.stopped, std::vector<airplay_raopservice_t>{raop.made[0]});
                EXPECT_EQ(raop.destroyed, std::vector<airplay_raopservice_t>{raop.made[0]});
                EXPECT_EQ(raop.started.back(), raop.made[1]);
                EXPECT_EQ(service.mServer(), raop.made[1]);
            } else {
                EXPECT_TRUE(journal.entries().isEmpty());
                EXPECT_EQ(service.mServer(), raop.made[0]);
            }
            const QStringList logLines = logs.lines();
            EXPECT_TRUE(logLines.contains(QStringLiteral("current pid = %1").arg(getpid())));
            // The line is the port number followed by the finding, for example "8080 not listen".
            EXPECT_TRUE(logLines.contains(QStringLiteral("%1 %2")
                                              .arg(NetworkPorts::current().inboundMirror)
                                              .arg(c.mirrorLine)));
            EXPECT_TRUE(logLines.contains(
                QStringLiteral("%1 %2").arg(NetworkPorts::current().inboundRtsp).arg(c.rtspLine)));
        }
        // Leaving: the running service is stopped and destroyed.
        EXPECT_EQ(raop.destroyed.back(), raop.made.back());
        // Frees the sockets and ends the child processes before the next case takes new ports.
        ours.clear();
        others.clear();
    }
}

// The inbound server itself: after its start the check finds both ports listened by this
// process, and restarts nothing.
TEST_F(PortWatchdogTest, FindsTheRealServiceListeningOnBothPorts) {
    // Definite port numbers are used instead of 0, because the check asks about the configured
    // numbers and the service has to be listening on exactly those.
    NetworkPorts::current().inboundMirror = freePort();
    NetworkPorts::current().inboundRtsp = freePort();
    ReceiverServiceSeams seams;  // the real service
    ReceiverService service(seams);
    service.startAirPlayRaopServicePack();
    const airplay_raopservice_t started = service.mServer();
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(airplay_raopservice_rtsp_port(started), NetworkPorts::current().inboundRtsp);
    EXPECT_EQ(airplay_raopservice_mirror_port(started), NetworkPorts::current().inboundMirror);
    test::LogCapture logs;
    service.checkAirPlayServerStatus();
    const QStringList lines = logs.lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("%1 is current process listened")
                                   .arg(NetworkPorts::current().inboundMirror)))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(
        QStringLiteral("%1 is current process listened").arg(NetworkPorts::current().inboundRtsp)));
    // An unchanged handle shows that the service was not replaced, as a restart would make a new
    // one.
    EXPECT_EQ(service.mServer(), started);  // no restart
}

TEST_F(PortWatchdogTest, RunsByItselfAfterTheDelay) {
    NetworkPorts::current().inboundMirror = freePort();
    NetworkPorts::current().inboundRtsp = freePort();
    // Short enough for the check to run by itself while the test waits; here the test never calls
    // it directly.
    Timings::current().portCheckDelay = 20;
    test::Journal journal;
    test::FakeRaopService raop(journal);
    ReceiverService service(raop.seams());
    service.startAirPlayRaopServicePack();
    // The first service comes from the start and the second from the restart, since nobody listens
    // on either port.
    EXPECT_TRUE(test::waitUntil([&] { return raop.made.size() == 2; }));
    // Waits well past another delay of 20. The fake still opens no sockets, so a second check
    // would again find nobody and make a third service.
    test::spin(100);
    EXPECT_EQ(raop.made.size(), 2u);  // the restarted service is not probed again
}

}  // namespace
}  // namespace kavora
