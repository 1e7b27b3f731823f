// The application's own camera bridge with a receiver that answers the first camera-control
// port: from the list's Connect button to the camera button, which asks the receiver for its
// camera and microphone, and back to the list.
#include <QPushButton>

#include "ApplicationFixture.h"
#include "core/Timings.h"

namespace kavora {

using fake::FakeByomControlPort;
using test::Application;
using test::kLongWaitMs;

TEST_F(Application, TheCameraButtonAsksTheReceiverForCameraAndMicrophone) {
    Timings::current().byomHeartbeat = 50;
    Timings::current().byomNap = 10;
    fake::HandshakeProfile profile = test::meetingRoom();
    profile.feature = QStringLiteral("100100");
    profile.password.clear();
    announce(test::kReceiverAddress, profile.name, profile.feature);
    startReceiver(profile);
    startSessionPorts();
    receiver.control.replyHeartbeat(fake::FakeSessionControlPort::HeartbeatMode::Answer);
    receiver.directCast.answerHeartbeats(true);
    receiver.cameraControl.setAvailable("1");
    receiver.cameraControl.setPermission(FakeByomControlPort::Permission::Allow);
    receiver.cameraControl.answerRequests();
    receiver.startCameraControlPorts();
    launch();

    ShowDeviceViewController* list = waitForList(1);
    ASSERT_TRUE(list);
    clickConnect(list, 0);
    ConnectSucceedViewController* session = waitForSession();
    ASSERT_TRUE(session);
    QPushButton* camera = session->connectSucceed_byomBtn();
    ASSERT_TRUE(test::waitUntil([&] { return camera->isEnabled(); }, kLongWaitMs));
    camera->click();
    auto sent = [&] {
        QStringList names;
        for (const auto& request : receiver.cameraControl.requests())
            if (request.command >= 0) names << request.txCommand;
        return names;
    };
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return sent().contains("byom_tx_camera_start") && sent().contains("byom_tx_mic_start");
        },
        kLongWaitMs));
    EXPECT_EQ(sent().first(), "byom_tx_get_serverinfo");
    EXPECT_EQ(session->byomImageName(), "ic_camera_open");

    session->connectSucceed_disconnectButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return listShown() != nullptr; }, kLongWaitMs));
    // A second later the bridge session ends with its connection.
    ASSERT_TRUE(test::waitUntil(
        [&] { return receiver.cameraControl.recording().openConnectionCount() == 0; },
        kLongWaitMs));
    EXPECT_TRUE(sent().contains("byom_tx_quit"));
}

}  // namespace kavora
