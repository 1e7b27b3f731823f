// Real ICMP echoes to 127.0.0.1. The datagram socket and the time-out are tried in a network
// namespace of the client's own thread (root only), where the ping group range and the kernel's
// echo answers can be set without touching the machine's own namespace.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/IcmpEchoClient.h"
#include "platform/SerialQueue.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// Callbacks from the client become strings in one list, so a test can check the order of different
// kinds of event as well as their number. A request that is sent and then answered gives "sent 0"
// and "reply 0", the number being its sequence number.
struct RecordingDelegate : IcmpEchoClientDelegate {
    void pingDidSendPingWithSummary(const PingSummary& s) override { add("sent", s); }
    void pingDidReceiveReplyWithSummary(const PingSummary& s) override {
        add("reply", s);
        rtts << s.rtt;
    }
    void pingDidTimeoutWithSummary(const PingSummary& s) override { add("timeout", s); }
    void pingDidReceiveUnexpectedReplyWithSummary(const PingSummary& s) override {
        add("unexpected", s);
    }
    void pingDidFailToSendPingWithSummary(const PingSummary& s, const QString&) override {
        add("send failed", s);
    }
    void pingDidFailWithError(const QString&) override { events << "failed"; }
    void add(const char* what, const PingSummary& s) {
        events << QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(s.sequenceNumber);
    }
    // Matches by prefix so that the sequence number does not matter: "reply" counts "reply 0" and
    // "reply 12" alike, while "sent" does not count "send failed 3".
    int count(const QString& prefix) const {
        int n = 0;
        for (const QString& e : events)
            if (e.startsWith(prefix)) ++n;
        return n;
    }
    QStringList events;  // main thread only
    QList<double> rtts;
};

// One client on a queue of its own; made, set up and ended there.
struct ClientOnQueue {
    // The client is made on the queue's thread. Capturing kind by reference relies on sync()
    // returning only after the block has run.
    explicit ClientOnQueue(IcmpSocketKind kind) {
        queue.sync([&] { client = makeIcmpEchoClient(kind); });
    }
    // The reset runs on the queue. Left to the member destructors, the client would end on the
    // test's thread instead.
    ~ClientOnQueue() {
        queue.sync([&] { client.reset(); });
    }
    // The set-up's outcome: none while it has not reported.
    bool setUp(const QString& host, double timeout, double period, RecordingDelegate* delegate,
               QString* error) {
        struct Outcome {
            std::mutex lock;
            std::optional<bool> ok;
            QString error;
        };
        // The callback keeps its own reference to the outcome, because the wait below can end
        // before the set-up reports. A late report then writes to an object that still lives, not
        // to a stack frame that is gone.
        auto outcome = std::make_shared<Outcome>();
        // Host, time-out, period and delegate are all set before the set-up begins, in one block,
        // so nothing else on the queue comes between them.
        queue.sync([&] {
            client->setHost(host);
            client->setTimeout(timeout);
            client->setPingPeriod(period);
            client->setDelegate(delegate);
            client->setupWithBlock([outcome](bool ok, const QString& why) {
                std::lock_guard guard(outcome->lock);
                outcome->ok = ok;
                outcome->error = why;
            });
        });
        test::waitUntil([&] {
            std::lock_guard guard(outcome->lock);
            return outcome->ok.has_value();
        });
        // The lock is needed even after the wait: if that ran out, a late report may be writing at
        // this moment.
        std::lock_guard guard(outcome->lock);
        *error = outcome->error;
        // The wait's own result is not looked at. A set-up that never reported gives false with an
        // empty error, one that failed gives false with its reason.
        return outcome->ok.value_or(false);
    }
    void start() {
        queue.sync([&] { client->startPinging(); });
    }
    void stop() {
        queue.sync([&] { client->stop(); });
    }

    // Declared before the client, so it is destroyed after it. The tests also pass it to
    // enterPrivateNetwork(), which must act on the thread that opens the client's socket.
    SerialQueue queue{"test.ping"};
    std::unique_ptr<IcmpEchoClient> client;
};

bool writeFile(const char* path, const QByteArray& text) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Moves the queue's thread into a new network namespace with lo up; false when not allowed.
bool enterPrivateNetwork(SerialQueue& queue, const QByteArray& pingGroups, bool answerEchoes) {
    bool ok = false;
    queue.sync([&] {
        // CLONE_NEWNET moves only the calling thread. A socket belongs to the namespace it was
        // opened in, so this has to come before setUp().
        if (::unshare(CLONE_NEWNET) != 0) return;
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request{};
        // The request was zeroed and the copy leaves out the last byte, so the name is always
        // terminated.
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        // The present flags are read first so that the write below adds IFF_UP and keeps the
        // others.
        ok = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
        if (fd >= 0) ::close(fd);
        // Files under /proc/sys/net act on the namespace of the thread that opens them, so they
        // are written inside this block. From the main thread the same writes would change the
        // machine's own settings.
        ok = ok && writeFile("/proc/sys/net/ipv4/ping_group_range", pingGroups) &&
             writeFile("/proc/sys/net/ipv4/icmp_echo_ignore_all", answerEchoes ? "0" : "1");
    });
    return ok;
}

}  // namespace

TEST(IcmpEchoClient, EchoesTo127001) {
    RecordingDelegate delegate;
    ClientOnQueue ping(IcmpSocketKind::Automatic);
    QString error;
    if (!ping.setUp("127.0.0.1", 3.0, 0.05, &delegate, &error))
        GTEST_SKIP() << "no ICMP socket may be opened here: " << error.toStdString();
    ping.start();
    ASSERT_TRUE(test::waitUntil([&] { return delegate.count("reply") >= 3; }));
    ping.stop();
    // The requests are 0.05 s apart and loopback answers far sooner, so the first reply is
    // expected before a second request goes out.
    EXPECT_EQ(delegate.events.mid(0, 2), (QStringList{"sent 0", "reply 0"}));
    for (const double rtt : delegate.rtts) {
        EXPECT_GE(rtt, 0);
        EXPECT_LT(rtt, 3.0);
    }
    EXPECT_EQ(delegate.count("timeout"), 0);
    // Stopped: nothing more is reported.
    const auto heard = delegate.events.size();
    // 200 ms is four ping periods, so a client that went on pinging would have added events by
    // now.
    test::spin(200);
    EXPECT_EQ(delegate.events.size(), heard);
}

TEST(IcmpEchoClient, AHostWithoutAnAddressFailsTheSetUp) {
    RecordingDelegate delegate;
    ClientOnQueue ping(IcmpSocketKind::Automatic);
    QString error;
    // The top-level domain "invalid" is reserved and never resolves, so the result does not hang
    // on the local name server's records.
    EXPECT_FALSE(ping.setUp("no-such-host.invalid", 3.0, 1.0, &delegate, &error));
    // A set-up that never reported would also give false, but with no text; the reason shows that
    // the failure was reported.
    EXPECT_FALSE(error.isEmpty());
}

TEST(IcmpEchoClient, TheDatagramSocketAnswersWhereTheGroupMayPing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
    RecordingDelegate delegate;
    ClientOnQueue ping(IcmpSocketKind::Datagram);
    // The kernel opens ICMP datagram sockets only for processes with a group in this range, which
    // here starts at root's group 0.
    if (!enterPrivateNetwork(ping.queue, "0 2147483647", true))
        GTEST_SKIP() << "cannot make a network namespace";
    QString error;
    ASSERT_TRUE(ping.setUp("127.0.0.1", 3.0, 0.05, &delegate, &error)) << error.toStdString();
    ping.start();
    ASSERT_TRUE(test::waitUntil([&] { return delegate.count("reply") >= 2; }));
    ping.stop();
}

TEST(IcmpEchoClient, TheDatagramSocketIsRefusedOutsideTheGroupRangeAndRawTakesOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
    {
        // The inner scope ends the first client and its queue before the second pair is made; each
        // queue gets a namespace of its own.
        RecordingDelegate delegate;
        ClientOnQueue ping(IcmpSocketKind::Datagram);
        // The low end lies above the high end, so the range is empty and no group may open the
        // datagram socket, not even root's.
        if (!enterPrivateNetwork(ping.queue, "1 0", true))
            GTEST_SKIP() << "cannot make a network namespace";
        QString error;
        EXPECT_FALSE(ping.setUp("127.0.0.1", 3.0, 0.05, &delegate, &error));
        EXPECT_TRUE(error.contains("ICMP datagram socket")) << error.toStdString();
    }
    RecordingDelegate delegate;
    ClientOnQueue ping(IcmpSocketKind::Automatic);
    ASSERT_TRUE(enterPrivateNetwork(ping.queue, "1 0", true));
    QString error;
    // The range is as empty as before, so success here means that the automatic kind went past the
    // datagram socket to the raw one, which the range does not govern.
    ASSERT_TRUE(ping.setUp("127.0.0.1", 3.0, 0.05, &delegate, &error)) << error.toStdString();
    ping.start();
    ASSERT_TRUE(test::waitUntil([&] { return delegate.count("reply") >= 2; }));
    ping.stop();
}

TEST(IcmpEchoClient, UnansweredRequestsTimeOut) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
    for (const auto kind : {IcmpSocketKind::Datagram, IcmpSocketKind::Raw}) {
        SCOPED_TRACE(kind == IcmpSocketKind::Raw ? "raw" : "datagram");
        RecordingDelegate delegate;
        ClientOnQueue ping(kind);
        // The last argument makes the kernel ignore echo requests: they leave normally but get no
        // answer, which is what a time-out needs.
        if (!enterPrivateNetwork(ping.queue, "0 2147483647", false))
            GTEST_SKIP() << "cannot make a network namespace";
        QString error;
        // The time-out is three periods long, so several requests are under way at once and each
        // must run out on its own.
        ASSERT_TRUE(ping.setUp("127.0.0.1", 0.15, 0.05, &delegate, &error)) << error.toStdString();
        ping.start();
        ASSERT_TRUE(test::waitUntil([&] { return delegate.count("timeout") >= 2; }));
        ping.stop();
        EXPECT_EQ(delegate.count("reply"), 0);
        EXPECT_TRUE(delegate.events.contains("timeout 0"));
    }
}
