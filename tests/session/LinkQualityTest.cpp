// The link-quality indicator with an echo client whose reports the test makes up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <atomic>
#include <mutex>

#include "core/Timings.h"
#include "platform/SerialQueue.h"
#include "session/LinkQuality.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// What the indicator asked of its clients, shared with the test.
struct ClientLog {
    // The client is made away from the main thread while the test reads these fields on it, so
    // shared access goes through this mutex.
    std::mutex lock;
    int made = 0, started = 0, stopped = 0;
    QString host;
    double timeout = 0, period = 0;
    // Not owned. The tests call through it to play the part of the network, and stop() clears it.
    IcmpEchoClientDelegate* delegate = nullptr;
    bool setupSucceeds = true;
    bool madeOnMainThread = false;

    // Takes the lock itself, so it must not be called with the lock held: std::mutex is not
    // recursive.
    IcmpEchoClientDelegate* currentDelegate() {
        std::lock_guard guard(lock);
        return delegate;
    }
};

// Sends no packets. It writes its settings and calls into the shared ClientLog, and the test then
// makes up reports through the delegate stored there.
class ScriptedEchoClient : public IcmpEchoClient {
public:
    explicit ScriptedEchoClient(std::shared_ptr<ClientLog> log) : log_(std::move(log)) {}
    void setHost(const QString& host) override {
        with([&] { log_->host = host; });
    }
    void setTimeout(double s) override {
        with([&] { log_->timeout = s; });
    }
    void setPingPeriod(double s) override {
        with([&] { log_->period = s; });
    }
    void setDelegate(IcmpEchoClientDelegate* d) override {
        with([&] { log_->delegate = d; });
    }
    // The flag is copied under the lock, but done runs after it is released. The callback may go
    // straight on to startPinging, which takes the same mutex and would otherwise block forever.
    void setupWithBlock(std::function<void(bool, const QString&)> done) override {
        bool ok = false;
        with([&] { ok = log_->setupSucceeds; });
        done(ok, ok ? QString() : QStringLiteral("no socket"));
    }
    void startPinging() override {
        with([&] { ++log_->started; });
    }
    // Clearing the delegate gives the tests a visible sign that the client was shut down, even
    // after the client object is gone.
    void stop() override {
        with([&] {
            ++log_->stopped;
            log_->delegate = nullptr;
        });
    }

private:
    template <typename Fn>
    void with(Fn fn) {
        std::lock_guard guard(log_->lock);
        fn();
    }
    // Shared ownership keeps the log alive for as long as a client can still write to it.
    std::shared_ptr<ClientLog> log_;
};

struct LinkQualityTest : ::testing::Test {
    void SetUp() override { Timings::reset(); }
    void TearDown() override { Timings::reset(); }

    // The icon callback appends to the fixture's list without a lock, which works because the
    // tests deliver their reports from their own thread. The factory captures a copy of the shared
    // pointer, so it does not depend on the fixture.
    std::unique_ptr<LinkQuality> make() {
        return std::make_unique<LinkQuality>(
            queue, [this](const QString& image) { icons << image; },
            [log = log] {
                {
                    std::lock_guard guard(log->lock);
                    ++log->made;
                    log->madeOnMainThread = QThread::currentThread() == qApp->thread();
                }
                return std::make_unique<ScriptedEchoClient>(log);
            });
    }
    bool waitForStart(int n = 1) {
        // The lock is taken anew for each check, so the client can record its start between two of
        // them.
        return test::waitUntil([&] {
            std::lock_guard guard(log->lock);
            return log->started == n;
        });
    }

    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>("com.KavoraPub.PingQueue");
    std::shared_ptr<ClientLog> log = std::make_shared<ClientLog>();
    QStringList icons;
};

// The round-trip time is in seconds: 0.060 stands for 60 ms.
PingSummary reply(double rtt) {
    PingSummary s;
    s.host = "127.0.0.1";
    s.rtt = rtt;
    return s;
}

}  // namespace

TEST(LinkQualityIcons, ThresholdsOfTheRoundTripTime) {
    struct Case {
        double ms;
        const char* image;
        bool logged;
    };
    // Both edges of the yellow range belong to it: 50 and 100 are yellow, 49.9 is green and 100.1
    // is red. Logging follows other limits: the yellow values are logged, 150 and 300 are not
    // although red, and 300.5 is.
    const Case cases[] = {
        {0, kSignalGreen, false},  {49.9, kSignalGreen, false}, {50, kSignalYellow, true},
        {75, kSignalYellow, true}, {100, kSignalYellow, true},  {100.1, kSignalRed, false},
        {150, kSignalRed, false},  {300, kSignalRed, false},    {300.5, kSignalRed, true},
        {350, kSignalRed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(signalImageForRtt(c.ms / 1000), c.image);
        EXPECT_EQ(isLoggedRtt(c.ms / 1000), c.logged);
    }
}

TEST_F(LinkQualityTest, PingsTheReceiverOnceWithItsSettingsAndShowsEachResult) {
    const auto quality = make();
    quality->pingTV("10.1.2.3");
    quality->pingTV("10.1.2.3");  // a second start makes no second client
    ASSERT_TRUE(waitForStart());
    // Gives a second client time to appear before the count is checked.
    test::spin(30);
    {
        std::lock_guard guard(log->lock);
        EXPECT_EQ(log->made, 1);
        EXPECT_FALSE(log->madeOnMainThread);
        EXPECT_EQ(log->host, "10.1.2.3");
        EXPECT_DOUBLE_EQ(log->timeout, 3.0);
        EXPECT_DOUBLE_EQ(log->period, 0.9);
    }
    IcmpEchoClientDelegate* d = log->currentDelegate();
    ASSERT_TRUE(d);
    const test::LogCapture lines;
    // Nine reports follow but only seven icons. A sent ping and a failed send change nothing,
    // while a timeout and an unexpected reply both show red.
    d->pingDidSendPingWithSummary(reply(0));
    d->pingDidReceiveReplyWithSummary(reply(0.010));
    d->pingDidReceiveReplyWithSummary(reply(0.350));
    d->pingDidReceiveReplyWithSummary(reply(0.150));
    d->pingDidFailToSendPingWithSummary(reply(0), "unreachable");
    d->pingDidReceiveReplyWithSummary(reply(0.060));
    d->pingDidTimeoutWithSummary(reply(0));
    d->pingDidReceiveReplyWithSummary(reply(0.020));
    d->pingDidReceiveUnexpectedReplyWithSummary(reply(0));
    // Checked without a wait, so each report has to set its icon during the call.
    EXPECT_EQ(icons, (QStringList{kSignalGreen, kSignalRed, kSignalRed, kSignalYellow, kSignalRed,
                                  kSignalGreen, kSignalRed}));
    int replyLines = 0;
    for (const QString& line : lines.lines())
        if (line.startsWith("ping didReceiveReplyWithSummary")) ++replyLines;
    EXPECT_EQ(replyLines, 2);  // 350 ms and 60 ms
    EXPECT_TRUE(lines.anyContains("ping didTimeoutWithSummary"));
    EXPECT_TRUE(lines.anyContains("ping didReceiveUnexpectedReplyWithSummary"));
    EXPECT_TRUE(lines.anyContains("ping didFailToSendPingWithSummary"));
}

TEST_F(LinkQualityTest, AFailedClientIsDroppedAndTheIconStaysAsItWas) {
    const auto quality = make();
    quality->pingTV("10.1.2.3");
    ASSERT_TRUE(waitForStart());
    IcmpEchoClientDelegate* d = log->currentDelegate();
    ASSERT_TRUE(d);
    // Puts a known yellow icon in place, so that an extra change caused by the failure would show
    // as a second entry.
    d->pingDidReceiveReplyWithSummary(reply(0.060));
    {
        const test::LogCapture lines;
        d->pingDidFailWithError("socket gone");
        EXPECT_TRUE(lines.anyContains("********* didFailWithError : socket gone"));
    }
    // The client is let go some time after the report, so its absence is waited for. By then the
    // delegate must be cleared too.
    ASSERT_TRUE(test::waitUntil([&] { return !quality->hasClient(); }));
    EXPECT_EQ(log->currentDelegate(), nullptr);
    EXPECT_EQ(icons, QStringList{kSignalYellow});
}

TEST_F(LinkQualityTest, ASetUpThatFailsIsLoggedAndNeverStarts) {
    // No client exists yet, so this write needs no lock.
    log->setupSucceeds = false;
    const test::LogCapture lines;
    const auto quality = make();
    quality->pingTV("10.1.2.3");
    ASSERT_TRUE(test::waitUntil([&] { return lines.anyContains("failed to start ping"); }));
    // A start that wrongly followed the failed set-up would have time to be counted here.
    test::spin(30);
    std::lock_guard guard(log->lock);
    EXPECT_EQ(log->started, 0);
}

TEST_F(LinkQualityTest, AfterStopPingNoIconChanges) {
    const auto quality = make();
    quality->pingTV("10.1.2.3");
    ASSERT_TRUE(waitForStart());
    // Fetched before stopPing, because stopping clears the stored pointer and the late report
    // below still needs it.
    IcmpEchoClientDelegate* d = log->currentDelegate();
    quality->stopPing();
    d->pingDidTimeoutWithSummary(reply(0));  // a report already on its way
    ASSERT_TRUE(test::waitUntil([&] { return !quality->hasClient(); }));
    EXPECT_TRUE(icons.isEmpty());
    std::lock_guard guard(log->lock);
    // Exactly one stop: the late timeout must not lead to another.
    EXPECT_EQ(log->stopped, 1);
}

TEST(LinkQualityWithoutQueue, DoesNothing) {
    // With a null queue there is nowhere to run a client, so neither call may create one or touch
    // the icon. The callback fails the test if it is called.
    LinkQuality quality(nullptr, [](const QString&) { FAIL(); });
    quality.pingTV("127.0.0.1");
    quality.stopPing();
    EXPECT_FALSE(quality.hasClient());
}
