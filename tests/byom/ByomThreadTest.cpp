// The first camera-control protocol against the fake receiver's port on loopback: the requests
// of a connection in order, the permission request, the commands once allowed, and how failed
// heartbeats, resets, refusals and denials end a connection or the thread.
#include "byom/ByomThread.h"

#include <gtest/gtest.h>

#include <memory>

#include "ByomTestUtil.h"
#include "fakereceiver/FakeByomControlPort.h"
#include "support/TestUtil.h"

namespace kavora {
namespace {

using fake::FakeByomControlPort;
using Permission = FakeByomControlPort::Permission;

// Statuses read as protocol number, permission, camera availability, connected; -1 means not known
// yet. ByomThread reports from its own thread through a raw pointer to reports, so it has to be
// stopped before the members go.
class ByomThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::listenOnLoopback(receiver));
        // ByomThread takes no port argument. It finds the receiver through this process-wide
        // setting, which therefore has to be set before startThread().
        NetworkPorts::current().byomControlFirst = receiver.port();
    }
    void TearDown() override {
        // A test may never have called startThread(), as the queue test does not.
        if (thread) thread->stop();
        thread.reset();
    }

    // The new object is built before the assignment destroys the old one, so a test that starts
    // several threads stops each before the next.
    void startThread() {
        thread =
            std::make_unique<ByomThread>("127.0.0.1", &test::StatusRecorder::callback, &reports);
        thread->start();
    }
    // Requests of a connection that carried a command (not heartbeats).
    QList<FakeByomControlPort::Request> commands(int connection = 0) const {
        // Heartbeats are recorded with a negative command and drop out here, which makes indexes
        // into the result independent of how many heartbeats ran in between.
        QList<FakeByomControlPort::Request> out;
        for (const auto& r : connection ? receiver.requests(connection) : receiver.requests())
            if (r.command >= 0) out << r;
        return out;
    }
    // Connection 0 counts over all connections, 1 and up over that one alone.
    int countCommand(const QString& name, int connection = 0) const {
        int n = 0;
        for (const auto& r : commands(connection))
            n += r.txCommand == name ? 1 : 0;
        return n;
    }

    // Built before the receiver and the thread, since it resets the process state and then
    // shortens the timings they run with.
    test::ShortByomTimings timings;
    FakeByomControlPort receiver;
    test::StatusRecorder reports;
    std::unique_ptr<ByomThread> thread;
};

TEST_F(ByomThreadTest, EachConnectionBeginsWithServerInfoThenHeartbeats) {
    receiver.setAvailable("1");
    receiver.answerRequests();
    startThread();
    ASSERT_TRUE(test::waitUntil([&] { return receiver.requests().size() >= 4; }));
    const auto requests = receiver.requests();
    EXPECT_EQ(requests[0].requestLine, "SETUP rtsp://127.0.0.1 RTSP/1.0");
    EXPECT_EQ(requests[0].cseq, 0);
    EXPECT_EQ(requests[0].command, 32);
    EXPECT_EQ(requests[0].version, 20240315);
    EXPECT_EQ(requests[0].txCommand, "byom_tx_get_serverinfo");
    for (qsizetype i = 1; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].requestLine, "OPTIONS rtsp://127.0.0.1 RTSP/1.0");
        // With a single connection the index in the record equals the counter: SETUP has 0, the
        // first heartbeat 1, the second 2.
        EXPECT_EQ(requests[i].cseq, i);  // heartbeats and requests share the counter
        EXPECT_EQ(requests[i].contentLength, 0);
    }
    // The first reply is reported: no permission yet, the camera as the receiver says.
    ASSERT_TRUE(test::waitUntil([&] { return reports.count() >= 1; }));
    EXPECT_EQ(reports.reports()[0], (ByomStatus{1, -1, 1, 1}));
    EXPECT_EQ(reports.count(), 1u) << "unchanged values are not reported again";
}

// What the receiver's availability member reports, as the fake sends it in every answer.
TEST_F(ByomThreadTest, AvailabilityValuesFromTheReceiver) {
    struct Case {
        QByteArray json;
        std::int32_t reported;
    };
    const Case cases[] = {
        {"2", 1},      // a number other than 0
        {"\"0\"", 0},  // a string holding the digit 0
        {"\"1\"", 1},
        {"true", 0},  // changes nothing: the first reply reports the starting 0
    };
    receiver.answerRequests();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.constData());
        receiver.setAvailable(c.json);
        // Safe to empty at this point because the previous round's thread was stopped at the end
        // of the loop body; a report of its could otherwise pass for this case's first.
        reports.clear();
        startThread();
        ASSERT_TRUE(test::waitUntil([&] { return reports.count() >= 1; }));
        EXPECT_EQ(reports.reports()[0], (ByomStatus{1, -1, c.reported, 1}));
        thread->stop();
    }
}

TEST_F(ByomThreadTest, AllowedCameraStartSendsItsMembersInOrder) {
    receiver.setAvailable("1");
    receiver.setPermission(Permission::Allow);
    receiver.answerRequests();
    startThread();
    // The first report shows that the server information was answered, so the camera request comes
    // after it and sent[0] is that first exchange.
    ASSERT_TRUE(test::waitUntil([&] { return reports.count() >= 1; }));
    thread->startCamera(1280, 720, 30);
    ASSERT_TRUE(test::waitUntil([&] { return countCommand("byom_tx_camera_start") == 1; }));
    EXPECT_TRUE(thread->cameraRunning());
    const auto sent = commands();
    ASSERT_GE(sent.size(), 3);
    // The start was queued first, but the permission request (16) has to go out and be allowed
    // before the start (1) may follow.
    EXPECT_EQ(sent[1].txCommand, "byom_tx_request");
    EXPECT_EQ(sent[1].command, 16);
    EXPECT_EQ(sent[2].command, 1);
    EXPECT_EQ(sent[2].contentLength, sent[2].body.size());

    // The members' order, as python's JSON reader sees it.
    QString output;
    // The hook hands Python the members as a list of pairs in the order sent. QJsonObject would
    // sort them by key and hide a wrong order.
    ASSERT_EQ(test::runProgram(
                  "python3",
                  {"-c",
                   "import json,sys; pairs = json.loads(sys.argv[1], object_pairs_hook=list); "
                   "print(' '.join('%s=%s' % (k, v) for k, v in pairs))",
                   QString::fromUtf8(sent[2].body)},
                  &output),
              0)
        << output.toStdString();
    EXPECT_EQ(output.trimmed(),
              "byom_tx_command=byom_tx_camera_start byom_tx_fmt=byom_tx_fmt_h264 "
              "byom_tx_width=1280 byom_tx_height=720 byom_tx_fps=30");
    ASSERT_TRUE(test::waitUntil([&] { return reports.count() >= 2; }));
    // Only the permission differs from the first report, -1 having become 1; that change is what
    // triggers the second report.
    EXPECT_EQ(reports.reports()[1], (ByomStatus{1, 1, 1, 1}));
}

TEST_F(ByomThreadTest, OnePermissionRequestPerConnection) {
    receiver.setAvailable("1");  // never answers the permission
    receiver.answerRequests();
    startThread();
    ASSERT_TRUE(test::waitUntil([&] { return reports.count() >= 1; }));
    thread->startCamera(1280, 720, 30);
    thread->startMicphone(44100, 1);
    // Twelve requests are the server information, one permission request and ten heartbeats, which
    // leaves ample room for a second permission request to show up if the microphone asked for its
    // own.
    ASSERT_TRUE(test::waitUntil([&] { return receiver.requests(1).size() >= 12; }));
    EXPECT_EQ(countCommand("byom_tx_request", 1), 1);
    EXPECT_EQ(countCommand("byom_tx_camera_start"), 0) << "nothing goes out before the answer";

    // A new connection asks again, once.
    receiver.close(1);
    // The two commands still wait in the queue across the reconnect, and as the permission was
    // never answered the new connection has to ask for it.
    ASSERT_TRUE(test::waitUntil([&] { return receiver.requests(2).size() >= 12; }));
    EXPECT_EQ(countCommand("byom_tx_request", 2), 1);
    EXPECT_EQ(commands(2).value(0).txCommand, "byom_tx_get_serverinfo");
}

TEST_F(ByomThreadTest, QueueKeepsEachCodeOnceInTheOrderAsked) {
    // Not started: the queue only fills.
    ByomThread idle("127.0.0.1", &test::StatusRecorder::callback, &reports);
    idle.startCamera(1280, 720, 30);
    idle.stopCamera();
    idle.startCamera(640, 480, 15);
    // Asking again moves a code to the back instead of adding it twice: start gives {1}, stop {1,
    // 2}, and the second start takes 1 out and appends it, {2, 1}.
    EXPECT_EQ(idle.queuedCommands(), (std::deque<std::int32_t>{2, 1}));
    idle.startMicphone(44100, 1);
    idle.stopMicphone();
    idle.quitByom();
    idle.stopCamera();
    // From {2, 1} the microphone start, its stop and the quit append 4, 8 and 64; the last camera
    // stop then moves 2 from the front to the end.
    EXPECT_EQ(idle.queuedCommands(), (std::deque<std::int32_t>{1, 4, 8, 64, 2}));
}

TEST_F(ByomThreadTest, SilentReceiverKeepsTheConnection) {
    receiver.silence();
    startThread();
    // Each heartbeat's receive times out: a quiet success.
    ASSERT_TRUE(test::waitUntil([&] { return receiver.requests().size() >= 10; }, 10000));
    EXPECT_EQ(receiver.recording().connectionCount(), 1);
    EXPECT_TRUE(thread->running());
    EXPECT_EQ(reports.count(), 0u);
}

TEST_F(ByomThreadTest, ResetConnectionIsMadeAgainAfterSixFailedHeartbeats) {
    test::BridgeLogLines log;
    // The first connection is reset right after its server information.
    fake::ReplyRule reset;
    // Matches once, so the server information of the second connection is answered normally.
    reset.match = fake::startsWith("SETUP ");
    reset.reset = true;
    reset.times = 1;
    receiver.script().add(std::move(reset));
    receiver.setAvailable("1");
    receiver.answerRequests();
    startThread();
    ASSERT_TRUE(test::waitUntil([&] { return receiver.recording().connectionCount() == 2; }));
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.requests(2).isEmpty(); }));
    // The request counter starts again at 0 with the new connection.
    EXPECT_EQ(receiver.requests(2)[0].cseq, 0);
    const QStringList lines = log.lines();
    // Finds the first line that gives the connection up; errors logged after it belong to a later
    // connection and must not be counted.
    qsizetype timeout = 0;
    while (timeout < lines.size() && !lines[timeout].contains("byom heartbeat timeout!!!"))
        ++timeout;
    ASSERT_LT(timeout, lines.size());
    int failures = 0;
    // Whether a heartbeat fails in sending or in reading depends on when the reset is noticed, so
    // both kinds count towards the six.
    for (qsizetype i = 0; i < timeout; ++i)
        failures += lines[i].contains("ByomHeartBeat send data error") ||
                    lines[i].contains("ByomHeartBeat read data error");
    EXPECT_EQ(failures, 6);
    EXPECT_TRUE(thread->running());
}

TEST_F(ByomThreadTest, RefusedReconnectReportsConnectedZeroOnce) {
    receiver.setAvailable("1");
    receiver.answerRequests();
    startThread();
    ASSERT_TRUE(test::waitUntil([&] { return reports.count() >= 1; }));
    receiver.stop();  // the connection closes and later connects are refused
    ASSERT_TRUE(test::waitUntil([&] { return !thread->running(); }));
    // Leaves time for a repeated report, which the exact size of 2 would then catch.
    test::spin(100);
    const auto all = reports.reports();
    ASSERT_EQ(all.size(), 2u);
    // Only the connected value drops to 0; the camera keeps the 1 learned from the receiver
    // earlier.
    EXPECT_EQ(all[1], (ByomStatus{1, -1, 1, 0}));
}

TEST_F(ByomThreadTest, RefusedFirstConnectReportsConnectedZeroOnce) {
    // Replaces the port from SetUp() and must come before the thread starts and connects.
    NetworkPorts::current().byomControlFirst = test::refusingPort();
    startThread();
    ASSERT_TRUE(test::waitUntil([&] { return reports.count() == 1; }));
    // No reply ever arrived, so the camera is still -1 here, unlike after a lost connection.
    EXPECT_EQ(reports.reports()[0], (ByomStatus{1, -1, -1, 0}));
    ASSERT_TRUE(test::waitUntil([&] { return !thread->running(); }));
    test::spin(50);
    EXPECT_EQ(reports.count(), 1u);
}

TEST_F(ByomThreadTest, DenialEndsTheThreadAfterItsReport) {
    receiver.setAvailable("1");
    receiver.setPermission(Permission::Deny);
    receiver.answerRequests();
    startThread();
    ASSERT_TRUE(test::waitUntil([&] { return reports.count() >= 1; }));
    thread->startCamera(1280, 720, 30);
    // Once the thread has ended no further report can come, so the list read next is complete.
    ASSERT_TRUE(test::waitUntil([&] { return !thread->running(); }));
    const auto all = reports.reports();
    ASSERT_EQ(all.size(), 2u);
    // The permission turns 0 while connected stays 1: a denial ends the thread without a separate
    // report of a lost connection, and without a reconnect.
    EXPECT_EQ(all[1], (ByomStatus{1, 0, 1, 1}));
    EXPECT_EQ(countCommand("byom_tx_camera_start"), 0);
    EXPECT_EQ(receiver.recording().connectionCount(), 1);
}

TEST_F(ByomThreadTest, CommandsAfterAllowGoOutInOrderAndAFailedOneIsSentAgain) {
    receiver.setAvailable("1");
    receiver.setPermission(Permission::Allow);
    receiver.answerRequests();
    startThread();
    ASSERT_TRUE(test::waitUntil([&] { return reports.count() >= 1; }));
    thread->startCamera(1280, 720, 30);
    ASSERT_TRUE(test::waitUntil([&] { return countCommand("byom_tx_camera_start") == 1; }));

    // The receiver does not answer the stop: its exchange fails, and the next connection sends
    // it again (and no start: the camera counts as stopped from the moment the stop went out).
    receiver.script().setSilent(true);
    thread->stopCamera();
    // The stop has to reach the first connection before the receiver may answer again, or it would
    // succeed there and never be repeated.
    ASSERT_TRUE(test::waitUntil([&] { return countCommand("byom_tx_camera_stop", 1) == 1; }));
    receiver.script().setSilent(false);
    ASSERT_TRUE(test::waitUntil([&] { return countCommand("byom_tx_camera_stop", 2) == 1; }));
    EXPECT_FALSE(thread->cameraRunning());
    QStringList order;
    for (const auto& r : commands(2))
        order << r.txCommand;
    // No byom_tx_request in between: the permission given on the first connection still holds on
    // the second.
    EXPECT_EQ(order, (QStringList{"byom_tx_get_serverinfo", "byom_tx_camera_stop"}));
}

TEST_F(ByomThreadTest, StopEndsTheThreadPromptly) {
    // With no answers coming, the thread spends its time in receives that run into their timeout,
    // which is the state stop() has to end.
    receiver.silence();
    startThread();
    ASSERT_TRUE(test::waitUntil([&] { return receiver.requests().size() >= 2; }));
    thread->stop();
    EXPECT_FALSE(thread->running());
    // The receiver must see the connection closed too, not just the thread gone.
    ASSERT_TRUE(test::waitUntil([&] { return receiver.recording().openConnectionCount() == 0; }));
}

}  // namespace
}  // namespace kavora
