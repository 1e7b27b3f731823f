// The session with a receiver that has the session-control channel, from the list's Connect
// button to the receiver's disconnect: the name it reports, the heartbeats of both channels,
// the re-dial when it falls silent, and the way back to the list.
#include <QJsonObject>

#include "ApplicationFixture.h"
#include "widgets/PlainTextLabel.h"

namespace kavora {

using fake::FakeSessionControlPort;
using test::Application;
using test::kLongWaitMs;

namespace {

// The heartbeats one connection sent after the first `from` messages of the port.
int heartbeatsSince(const FakeSessionControlPort& port, int from, int connection) {
    const QList<fake::RecordedMessage> messages = port.recording().allMessages();
    int count = 0;
    for (qsizetype i = from; i < messages.size(); ++i) {
        const std::optional<QJsonObject> object =
            FakeSessionControlPort::parseLine(messages[i].bytes);
        if (messages[i].connection == connection && object && object->contains("heartbeat"))
            ++count;
    }
    return count;
}

}  // namespace

// A full receiver (not a Windows one) with feature bit 20 and no password.
TEST_F(Application, TheSessionKeepsBothChannelsRedialsASilentReceiverAndEndsOnItsDisconnect) {
    fake::HandshakeProfile profile = test::meetingRoom();
    profile.feature = QStringLiteral("100100");
    announce(test::kReceiverAddress, profile.name, profile.feature);
    startReceiver(profile);
    startSessionPorts();
    FakeSessionControlPort::ClientInfo panel;
    panel.deviceName = QStringLiteral("Room 4 Panel");
    receiver.control.replyClientInfo(panel);
    receiver.control.replyHeartbeat(FakeSessionControlPort::HeartbeatMode::Answer);
    receiver.directCast.answerHeartbeats(true);
    launch();

    ShowDeviceViewController* list = waitForList(1);
    ASSERT_TRUE(list);
    clickConnect(list, 0);
    ConnectSucceedViewController* session = waitForSession();
    ASSERT_TRUE(session);
    EXPECT_FALSE(KavoraGlobal::getIsWindowReceiver());
    // The name the receiver reports replaces the discovered one.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return session->connectSucceed_connectDeviceName()->stringValue() == "Room 4 Panel";
        },
        kLongWaitMs));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return receiver.control.receivedWithKey("heartbeat").size() >= 5 &&
                   receiver.directCast.heartbeats().size() >= 5;
        },
        kLongWaitMs));
    EXPECT_EQ(
        receiver.control.receivedWithKey("reportClientInfo").first().value("clientName").toString(),
        "Test Mac");
    EXPECT_TRUE(receiver.directCast.heartbeats().first().requestLine.startsWith("OPTIONS rtsp://"));

    // The receiver falls silent but keeps accepting: it is re-dialled and the session goes on.
    const int before = receiver.control.latestConnection();
    receiver.control.silence();
    ASSERT_TRUE(
        test::waitUntil([&] { return receiver.control.latestConnection() > before; }, kLongWaitMs));
    EXPECT_EQ(sessionShown(), session);
    EXPECT_TRUE(KavoraGlobal::getIsConnecting());

    // Answered again, the latest connection keeps going past the point where an unanswered one
    // is replaced (it gets at most six heartbeats); then the receiver disconnects the client.
    const int answeredFrom = receiver.control.recording().messageCount();
    receiver.control.script().setSilent(false);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return heartbeatsSince(receiver.control, answeredFrom,
                                   receiver.control.latestConnection()) >= 7;
        },
        kLongWaitMs));
    receiver.control.disconnectClient(receiver.control.latestConnection());
    ASSERT_TRUE(test::waitUntil([&] { return listShown() != nullptr; }, kLongWaitMs));
    EXPECT_FALSE(KavoraGlobal::getIsConnecting());
    EXPECT_TRUE(session->isEnded());
    EXPECT_TRUE(receiver.control.receivedWithKey("disconnect").isEmpty());  // the receiver ended it
}

}  // namespace kavora
