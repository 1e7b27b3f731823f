// The controller with both protocols against the fake receiver: the first type when a session
// starts, the one fallback to the second type on the same address, the second type's first
// report ending the first type's object, requests to whichever runs, and the record that goes
// up.
#include "byom/ByomController.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "ByomTestUtil.h"
#include "fakereceiver/FakeByomControlPort.h"
#include "fakereceiver/FakeCameraMonitorPort.h"
#include "support/TestUtil.h"

namespace kavora {
namespace {

using fake::FakeByomControlPort;
using fake::FakeCameraMonitorPort;

struct RecordingOperator : ByomControllerOperator {
    void byomStateChangedAction(ByomStatus status) override {
        std::lock_guard guard(lock);
        records.push_back(status);
    }
    std::vector<ByomStatus> all() const {
        std::lock_guard guard(lock);
        return records;
    }
    mutable std::mutex lock;
    std::vector<ByomStatus> records;
};

class ByomControllerTest : public ::testing::Test {
protected:
    // The receiver at its own loopback address, so that "the same address" shows.
    static constexpr char kReceiver[] = "127.0.0.3";

    void SetUp() override {
        QString error;
        ASSERT_TRUE(first.listen(kReceiver, 0, &error)) << error.toStdString();
        ASSERT_TRUE(second.listen(kReceiver, 0, &error)) << error.toStdString();
        NetworkPorts::current().byomControlFirst = first.port();
        NetworkPorts::current().byomControlSecond = second.port();
        first.setAvailable("1");
        first.setPermission(FakeByomControlPort::Permission::Allow);
        first.answerRequests();
        second.setAvailabilityAnswer("1");
        second.answerCommands();
        controller.setDelegate(&delegate);
    }
    void TearDown() override {
        controller.setDelegate(nullptr);
        controller.unInit();
    }
    void refuseFirstType() {
        first.stop();
        NetworkPorts::current().byomControlFirst = test::refusingPort();
    }

    test::ShortByomTimings timings;
    test::BridgeLogLines log;
    FakeByomControlPort first;
    FakeCameraMonitorPort second;
    RecordingOperator delegate;
    ByomController controller;
};

TEST_F(ByomControllerTest, TheFirstTypeRunsWhenASessionStarts) {
    EXPECT_EQ(controller.getControlType(), -1);
    controller.init(kReceiver);
    EXPECT_EQ(controller.getControlType(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return !delegate.all().empty(); }));
    EXPECT_EQ(delegate.all()[0], (ByomStatus{0, -1, 1, 0}));  // event and connected stay 0
    controller.startCamera(1280, 720, 30);
    controller.startMicphone(44100, 1);
    ASSERT_TRUE(test::waitUntil(
        [&] { return controller.getIsCameraRunning() && controller.getIsMicPhoneRuning(); }));
    EXPECT_EQ(second.recording().connectionCount(), 0);
    controller.unInit();
    EXPECT_EQ(controller.getControlType(), -1);
    EXPECT_FALSE(controller.getIsCameraRunning());
}

TEST_F(ByomControllerTest, RefusedFirstTypeFallsBackOnceToTheSecondOnTheSameAddress) {
    refuseFirstType();
    controller.init(kReceiver);
    ASSERT_TRUE(test::waitUntil([&] { return controller.getControlType() == 2; }));
    ASSERT_TRUE(test::waitUntil([&] { return delegate.all().size() >= 2; }));
    test::spin(200);
    EXPECT_EQ(log.count("~~~controlType1 connect err, retry controlType2~~~"), 1);
    EXPECT_EQ(second.recording().connectionCount(), 1);  // it listens at that address only
    // The first type's failure and the second type's first answer both go up.
    const auto records = delegate.all();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (ByomStatus{0, -1, -1, 0}));
    EXPECT_EQ(records[1], (ByomStatus{0, 1, 1, 0}));
    // That answer ended the first type's object.
    EXPECT_EQ(log.count("--enter releaseNewCon--"), 1);
    EXPECT_EQ(log.count("***** byomControlType == 1 release *****"), 1);

    controller.startCamera(1280, 720, 30);
    controller.startMicphone(22050, 1);
    ASSERT_TRUE(test::waitUntil([&] {
        return second.recording().messages().contains("CameraStart\n1280x720") &&
               second.recording().messages().contains("MicrophoneStart");
    }));
    EXPECT_TRUE(test::waitUntil([&] { return controller.getIsCameraRunning(); }));
    controller.quitByom();  // the second type has no quit
    controller.stopCamera();
    ASSERT_TRUE(test::waitUntil([&] { return !controller.getIsCameraRunning(); }));
    EXPECT_EQ(second.recording().messages().count("CameraStop\r\n"), 2)
        << "one when the first type's object was let go, one asked now";
}

TEST_F(ByomControllerTest, ANewSessionStartsWithTheFirstTypeAgain) {
    refuseFirstType();
    controller.init(kReceiver);
    ASSERT_TRUE(test::waitUntil([&] { return controller.getControlType() == 2; }));
    ASSERT_TRUE(test::waitUntil([&] { return second.recording().connectionCount() == 1; }));
    controller.unInit();
    EXPECT_EQ(controller.getControlType(), -1);
    ASSERT_TRUE(test::waitUntil([&] { return second.recording().openConnectionCount() == 0; }));

    FakeByomControlPort again;
    ASSERT_TRUE(again.listen(kReceiver, 0));
    again.answerRequests();
    NetworkPorts::current().byomControlFirst = again.port();
    controller.init(kReceiver);
    EXPECT_EQ(controller.getControlType(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return !again.requests().isEmpty(); }));
    controller.unInit();
}

TEST_F(ByomControllerTest, ARestartEndsTheSecondTypeOfTheSessionBefore) {
    refuseFirstType();
    controller.init(kReceiver);
    ASSERT_TRUE(test::waitUntil([&] { return second.recording().connectionCount() == 1; }));
    controller.init(kReceiver);  // a restart without an end between
    ASSERT_TRUE(test::waitUntil([&] { return second.recording().connectionCount() == 2; }));
    ASSERT_TRUE(test::waitUntil([&] { return second.recording().openConnectionCount() == 1; }));
    EXPECT_EQ(controller.getControlType(), 2);
    EXPECT_EQ(log.count("~~~controlType1 connect err, retry controlType2~~~"), 2);
}

TEST_F(ByomControllerTest, WithoutASessionRequestsDoNothing) {
    controller.startCamera(1280, 720, 30);
    controller.startMicphone(44100, 1);
    controller.stopCamera();
    controller.stopMicphone();
    controller.quitByom();
    EXPECT_FALSE(controller.getIsCameraRunning());
    EXPECT_FALSE(controller.getIsMicPhoneRuning());
    EXPECT_EQ(controller.getControlType(), -1);
    controller.unInit();
    test::spin(50);
    EXPECT_EQ(first.recording().connectionCount(), 0);
    EXPECT_TRUE(delegate.all().empty());
}

// Sessions that start and end while the fallback runs: every protocol object that was made is
// stopped and joined, nothing runs afterwards, and nothing reports once the delegate is gone.
using ByomControllerThreads = ByomControllerTest;
TEST_F(ByomControllerThreads, StartAndEndWhileFallingBack) {
    refuseFirstType();
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        controller.init(kReceiver);
        test::spin(round % 4 * 5);
        if (round % 3 == 0) controller.init(kReceiver);  // a restart in the middle
        controller.unInit();
        EXPECT_EQ(controller.getControlType(), -1);
    }
    ASSERT_TRUE(test::waitUntil([&] { return second.recording().openConnectionCount() == 0; }));
    controller.setDelegate(nullptr);
    const std::size_t reports = delegate.all().size();
    const int connections = second.recording().connectionCount();
    test::spin(200);
    EXPECT_EQ(second.recording().connectionCount(), connections);
    EXPECT_EQ(delegate.all().size(), reports);
    EXPECT_EQ(log.count("***** byomControlType == 1 init *****"),
              log.count("***** byomControlType == 1 release *****"));
    EXPECT_EQ(log.count("***** byomControlType == 2 init *****"),
              log.count("***** byomControlType == 2 release *****"));
}

}  // namespace
}  // namespace kavora
