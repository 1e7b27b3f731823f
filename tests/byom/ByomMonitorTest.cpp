// The second camera-control protocol against the fake receiver's port on loopback: the
// availability question first and then in its interval, what its answers report, the device
// commands as last chosen, a dropped connection taken up again, and the end after five failed
// connects.
#include "byom/ByomMonitor.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "ByomTestUtil.h"
#include "fakereceiver/FakeCameraMonitorPort.h"
#include "support/TestUtil.h"

namespace kavora {
namespace {

using fake::FakeCameraMonitorPort;

// Statuses read as protocol number, permission, camera availability, connected, with -1 for a
// value that is not known or no longer holds. The monitor gets a raw pointer to reports and calls
// it from its own thread, so it must never outlive the recorder.
class ByomMonitorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::listenOnLoopback(receiver)); }
    // Destroyed here, while the receiver and the recorder it uses are still whole.
    void TearDown() override { monitor.reset(); }

    // Port 0 stands for the fake receiver's own port; another value aims the monitor elsewhere, as
    // the refused-connect test does.
    void makeMonitor(int port = 0) {
        monitor = std::make_unique<ByomMonitor>("127.0.0.1", port ? port : receiver.port(),
                                                &test::StatusRecorder::callback, &reports);
    }
    // Connections count from 1, so 0 is free to mean the messages of all connections together.
    QList<QByteArray> messages(int connection = 0) const {
        return connection ? receiver.recording().messages(connection)
                          : receiver.recording().messages();
    }
    int count(const QByteArray& command) const { return messages().count(command); }

    // Declared first so that the fresh process state and the short timings are in place before the
    // receiver and a monitor are built.
    test::ShortByomTimings timings;
    FakeCameraMonitorPort receiver;
    test::StatusRecorder reports;
    std::unique_ptr<ByomMonitor> monitor;
};

TEST_F(ByomMonitorTest, FirstAnswerReportsAllowedAndTheCamera) {
    struct Case {
        QByteArray answer;
        ByomStatus report;
    };
    const Case cases[] = {
        {"1", {2, 1, 1, 1}},
        {"0", {2, 1, 0, 1}},
        {"status: 10", {2, 1, 1, 1}},  // a '1' anywhere wins over a '0'
    };
    receiver.answerCommands();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.constData());
        receiver.setAvailabilityAnswer(c.answer);
        // The receiver stays up through the loop, so its connection numbers go on: the first case
        // talks on connection 1, the second on 2, the third on 3.
        const int before = receiver.recording().connectionCount();
        makeMonitor();
        monitor->start();
        ASSERT_TRUE(test::waitUntil([&] { return reports.count() >= 1; }));
        EXPECT_EQ(messages(before + 1).value(0), "CameraAvailabilityCheck");
        EXPECT_EQ(reports.reports()[0], c.report);
        monitor.reset();
        // Cleared after the monitor is destroyed, so that index 0 belongs to the next case's
        // monitor.
        reports.clear();
    }
}

TEST_F(ByomMonitorTest, LaterAnswersReportOnlyChanges) {
    receiver.setAvailabilityAnswer("1");
    receiver.answerCommands();
    makeMonitor();
    monitor->start();
    ASSERT_TRUE(test::waitUntil([&] { return count("CameraAvailabilityCheck") >= 3; }));
    EXPECT_EQ(reports.count(), 1u) << "'1' while available reports nothing";

    receiver.setAvailabilityAnswer("0");
    ASSERT_TRUE(test::waitUntil([&] { return reports.count() >= 2; }));
    // A later "0" is reported differently from a first one: permission and camera both fall back
    // to -1, where the first answer "0" gave 1 and 0.
    EXPECT_EQ(reports.reports()[1], (ByomStatus{2, -1, -1, 1}));

    receiver.setAvailabilityAnswer("neither");
    const int checks = count("CameraAvailabilityCheck");
    // Two more questions, because the arrival of the second shows that the exchange answered with
    // "neither" is over. That answer holds no '1' and no '0' and must report nothing, which the
    // total of 3 below confirms.
    ASSERT_TRUE(test::waitUntil([&] { return count("CameraAvailabilityCheck") >= checks + 2; }));
    receiver.setAvailabilityAnswer("1");
    ASSERT_TRUE(test::waitUntil([&] { return reports.count() >= 3; }));
    EXPECT_EQ(reports.reports()[2], (ByomStatus{2, 1, 1, 1}));
    EXPECT_EQ(reports.count(), 3u);
    EXPECT_EQ(receiver.recording().connectionCount(), 1);
}

TEST_F(ByomMonitorTest, TheLastChoiceBeforeTheThreadGetsThereIsSent) {
    receiver.answerCommands();
    makeMonitor();
    monitor->requestCamera(true, true);
    monitor->requestCamera(true, false);
    monitor->requestMicrophone(true, true);
    monitor->start();
    ASSERT_TRUE(test::waitUntil([&] { return messages().size() >= 3; }));
    // Of the two camera requests made before the start, the later one replaces the first, so no
    // CameraStart appears. The stop goes out although the camera never ran. The whole messages are
    // compared, including their differing line ends.
    EXPECT_EQ(messages().mid(0, 3),
              (QList<QByteArray>{"CameraAvailabilityCheck", "CameraStop\r\n", "MicrophoneStart"}));
    EXPECT_FALSE(monitor->isCameraRunning());
    EXPECT_TRUE(monitor->isMicrophoneRunning());

    monitor->requestCamera(true, true);
    ASSERT_TRUE(test::waitUntil([&] { return count("CameraStart\n1280x720") == 1; }));
    // The receiver can record the message before the monitor has finished the exchange and set its
    // flag, hence a second wait.
    EXPECT_TRUE(test::waitUntil([&] { return monitor->isCameraRunning(); }));
    monitor->requestMicrophone(true, false);
    ASSERT_TRUE(test::waitUntil([&] { return count("MicrophoneStop") == 1; }));
    // Still the one stop from the beginning: a microphone request does not send the camera's
    // choice again.
    EXPECT_EQ(count("CameraStop\r\n"), 1);
}

// The receiver closes the connection: the monitor notices on its next exchange, connects again
// and starts the devices that ran; no new first question.
TEST_F(ByomMonitorTest, ClosedConnectionIsMadeAgainAndRunningDevicesRestart) {
    receiver.answerCommands();
    makeMonitor();
    monitor->requestCamera(true, true);
    monitor->start();
    ASSERT_TRUE(test::waitUntil([&] { return count("CameraStart\n1280x720") == 1; }));
    receiver.close(1);
    ASSERT_TRUE(test::waitUntil([&] { return !messages(2).isEmpty(); }));
    EXPECT_EQ(messages(2)[0], "CameraStart\n1280x720");
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_TRUE(monitor->isThreadRunning());
}

TEST_F(ByomMonitorTest, ResetConnectionIsMadeAgain) {
    fake::ReplyRule reset;
    reset.reset = true;
    reset.times = 1;
    // The rule fires once, on the first MicrophoneStart, so the same command on the second
    // connection gets through. The command was never answered, yet it has to be the first message
    // there.
    reset.match = fake::startsWith("MicrophoneStart");
    receiver.script().add(std::move(reset));
    receiver.answerCommands();
    makeMonitor();
    monitor->requestMicrophone(true, true);
    monitor->start();
    ASSERT_TRUE(test::waitUntil([&] { return !messages(2).isEmpty(); }));
    EXPECT_EQ(messages(2)[0], "MicrophoneStart");
}

TEST_F(ByomMonitorTest, FiveFailedConnectsEndItWithOneReport) {
    test::BridgeLogLines log;
    makeMonitor(test::refusingPort());
    monitor->start();
    // Waits for the thread's end and not for the report, so the count checked next is final.
    ASSERT_TRUE(test::waitUntil([&] { return !monitor->isThreadRunning(); }));
    ASSERT_EQ(reports.count(), 1u);
    EXPECT_EQ(reports.reports()[0], (ByomStatus{2, -1, -1, 0}));
    // The log numbers the failures from 0 to 4. The newline in the pattern closes the number, and
    // the total of 5 after the loop rules out a sixth attempt.
    for (int failure = 0; failure < 5; ++failure)
        EXPECT_EQ(
            log.count(QStringLiteral("camera monitor socket connect error:%1\n").arg(failure)), 1)
            << failure;
    EXPECT_EQ(log.count("camera monitor socket connect error:"), 5);
}

TEST_F(ByomMonitorTest, StopIsNotHeldByAReceiverThatNeverAnswers) {
    // Far above the 10000 allowed for stop() below, so the test passes only if stop() breaks into
    // the pending receive instead of waiting for it to time out.
    Timings::current().byomIoTimeout = 60000;
    receiver.silence();
    makeMonitor();
    monitor->start();
    ASSERT_TRUE(test::waitUntil([&] { return count("CameraAvailabilityCheck") == 1; }));
    // Run on another thread so that the test can put a time limit on a call that blocks.
    auto stopped = std::async(std::launch::async, [this] { monitor->stop(); });
    EXPECT_TRUE(test::waitUntil(
        [&] { return stopped.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        10000));
    EXPECT_FALSE(monitor->isThreadRunning());
    ASSERT_TRUE(test::waitUntil([&] { return receiver.recording().openConnectionCount() == 0; }));
}

}  // namespace
}  // namespace kavora
