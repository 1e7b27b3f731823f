// The session screen with the real camera bridge against the fake receiver's camera-control
// ports: the camera button asks the receiver for camera and microphone on the first port, or on
// the second when the first refuses, and the button follows the status the bridge reports.
#include <gtest/gtest.h>

#include <QPushButton>

#include "byom/ByomBridgeManager.h"
#include "byom/ByomController.h"
#include "core/Timings.h"
#include "rig/SessionScreenRig.h"
#include "support/TestUtil.h"

namespace kavora {
namespace {

using fake::FakeByomControlPort;

class CameraBridgeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        Timings& t = Timings::current();
        t.byomHeartbeat = 40;
        t.byomNap = 5;
        t.byomIoTimeout = 300;
        t.byomAvailabilityCheck = 60;
        rig.bridge = &manager;
        rig.choose(0);
    }
    void TearDown() override {
        if (rig.screen) {
            rig.screen->connectSucced_disconnect();
            ASSERT_TRUE(test::waitUntil([&] { return controller.getControlType() == -1; }));
        }
    }

    QPushButton* button() { return rig.screen->connectSucceed_byomBtn(); }
    QStringList firstTypeCommands() const {
        QStringList out;
        for (const auto& r : rig.receiver.cameraControl.requests())
            if (r.command >= 0) out << r.txCommand;
        return out;
    }

    // The bridge outlives the session screen, as the process's bridge does.
    ByomController controller;
    ByomBridgeManager manager{controller, nullptr};
    test::SessionScreenRig rig;
};

TEST_F(CameraBridgeEndToEnd, CameraButtonAsksOnTheFirstPort) {
    FakeByomControlPort& receiver = rig.receiver.cameraControl;
    receiver.setAvailable("1");
    receiver.setPermission(FakeByomControlPort::Permission::Allow);
    receiver.answerRequests();
    rig.receiver.startCameraControlPorts();
    rig.start();

    // The receiver has a camera: the button can be pressed.
    ASSERT_TRUE(test::waitUntil([&] { return button()->isEnabled(); }));
    EXPECT_EQ(rig.screen->byomImageName(), "ic_camera_close");

    button()->click();
    EXPECT_EQ(rig.screen->byomImageName(), "ic_camera_open");
    ASSERT_TRUE(test::waitUntil([&] { return firstTypeCommands().size() >= 4; }));
    EXPECT_EQ(firstTypeCommands().mid(0, 4),
              (QStringList{"byom_tx_get_serverinfo", "byom_tx_request", "byom_tx_camera_start",
                           "byom_tx_mic_start"}));
    const auto requests = receiver.requests();
    for (const auto& r : requests) {
        if (r.txCommand == "byom_tx_camera_start") {
            EXPECT_TRUE(r.body.contains("\"byom_tx_width\":\t1280"));
            EXPECT_TRUE(r.body.contains("\"byom_tx_height\":\t720"));
            EXPECT_TRUE(r.body.contains("\"byom_tx_fps\":\t30"));
        }
        if (r.txCommand == "byom_tx_mic_start") {
            EXPECT_TRUE(r.body.contains("\"byom_tx_sample\":\t44100"));
            EXPECT_TRUE(r.body.contains("\"byom_tx_channel\":\t1"));
        }
    }
    ASSERT_TRUE(test::waitUntil([&] { return manager.isBYOMCameraRuning(); }));

    // Pressed again: both stop and the bridge quits.
    button()->click();
    EXPECT_EQ(rig.screen->byomImageName(), "ic_camera_close");
    ASSERT_TRUE(test::waitUntil([&] { return firstTypeCommands().contains("byom_tx_quit"); }));
    const QStringList sent = firstTypeCommands();
    EXPECT_TRUE(sent.contains("byom_tx_camera_stop"));
    EXPECT_TRUE(sent.contains("byom_tx_mic_stop"));
    EXPECT_EQ(rig.receiver.cameraMonitor.recording().connectionCount(), 0);
}

TEST_F(CameraBridgeEndToEnd, CameraButtonAsksOnTheSecondPortWhenTheFirstRefuses) {
    rig.receiver.cameraMonitor.setAvailabilityAnswer("1");
    rig.receiver.cameraMonitor.answerCommands();
    rig.receiver.startCameraControlPorts(false);
    rig.start();

    ASSERT_TRUE(test::waitUntil([&] { return button()->isEnabled(); }));
    EXPECT_EQ(controller.getControlType(), 2);
    button()->click();
    const auto& monitor = rig.receiver.cameraMonitor.recording();
    ASSERT_TRUE(test::waitUntil([&] {
        return monitor.messages().contains("CameraStart\n1280x720") &&
               monitor.messages().contains("MicrophoneStart");
    }));
    EXPECT_EQ(rig.screen->byomImageName(), "ic_camera_open");
}

TEST_F(CameraBridgeEndToEnd, TheButtonFollowsTheReportedAvailability) {
    rig.receiver.cameraMonitor.setAvailabilityAnswer("1");
    rig.receiver.cameraMonitor.answerCommands();
    rig.receiver.startCameraControlPorts(false);
    rig.start();
    ASSERT_TRUE(test::waitUntil([&] { return button()->isEnabled(); }));
    button()->click();
    ASSERT_TRUE(test::waitUntil([&] { return manager.isBYOMCameraRuning(); }));

    // The camera goes away: the button is disabled and the camera stopped.
    rig.receiver.cameraMonitor.setAvailabilityAnswer("0");
    ASSERT_TRUE(test::waitUntil([&] { return !button()->isEnabled(); }));
    EXPECT_EQ(rig.screen->byomImageName(), "ic_camera_disable");
    ASSERT_TRUE(test::waitUntil([&] { return !manager.isBYOMCameraRuning(); }));

    // It comes back: the button can be pressed again.
    rig.receiver.cameraMonitor.setAvailabilityAnswer("1");
    ASSERT_TRUE(test::waitUntil([&] { return button()->isEnabled(); }));
    EXPECT_EQ(rig.screen->byomImageName(), "ic_camera_close");
}

TEST_F(CameraBridgeEndToEnd, ADenyingReceiverGetsAFreshSession) {
    FakeByomControlPort& receiver = rig.receiver.cameraControl;
    receiver.setAvailable("1");
    receiver.setPermission(FakeByomControlPort::Permission::Deny);
    receiver.answerRequests();
    rig.receiver.startCameraControlPorts();
    rig.start();
    ASSERT_TRUE(test::waitUntil([&] { return button()->isEnabled(); }));
    button()->click();
    // The refusal restarts the bridge: a new connection begins with the server information.
    ASSERT_TRUE(test::waitUntil([&] { return receiver.recording().connectionCount() >= 2; }));
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.requests(2).isEmpty(); }));
    EXPECT_EQ(receiver.requests(2)[0].txCommand, "byom_tx_get_serverinfo");
    EXPECT_EQ(controller.getControlType(), 1);
    EXPECT_EQ(rig.screen->byomImageName(), "ic_camera_close");
}

}  // namespace
}  // namespace kavora
