// The session without its screen: a recording view and recording parts show the fixed order of
// the teardown, and what the receiver's identity makes the screen show.
#include <QJsonObject>

#include "fakereceiver/FakeCommandPort.h"
#include "fakereceiver/FakeSessionControlPort.h"
#include "platform/AsyncSocket.h"
#include "platform/NotificationCenter.h"
#include "platform/SleepSource.h"
#include "rig/SessionScreenRig.h"
#include "session/ConnectedSession.h"
#include "session/SessionTestUtil.h"
#include "session/SessionView.h"

using namespace kavora;
using fake::FakeSessionControlPort;

namespace {

// Writes into the same log as the view, the cast and the camera bridge, so the place of this last
// call among theirs can be checked.
struct EndOperator : ConnectSucceedOperator {
    explicit EndOperator(test::CallLog& log) : log(log) {}
    void disConnectOperator() override { log.calls << "list.disConnectOperator"; }
    test::CallLog& log;
};

struct ConnectedSessionTest : test::SessionFixture {
    void SetUp() override {
        SessionFixture::SetUp();
        // Port 0 lets the system pick a free port, so control.port() has a usable number only
        // after listen() has succeeded. It has to be stored before start(), which makes the
        // session connect.
        ASSERT_TRUE(control.listen("127.0.0.1", 0));
        receivers = {&control};
        NetworkPorts::current().sessionControl = control.port();
        Timings::current().sessionHeartbeat = test::kManualTicks;
        Timings::current().byomStopDelay = 20;
        KavoraGlobal::createPingQueue();
        KavoraGlobal::setIsWindowReceiver(true);  // no direct-cast channel
        auto device = std::make_shared<Device>();
        device->setMHostIp("127.0.0.1");
        device->setMServer_features(1 << 20);
        KavoraGlobal::setChoseDevice(device);
    }
    void TearDown() override {
        session.reset();
        KavoraGlobal::releaseQueues();
        SessionFixture::TearDown();
    }
    // Creates the session with recording parts and starts it. The view, the bridge and the list
    // operator are fixture members declared before session, so they outlive it. A test that needs
    // a prepared receiver answer or another port must set it before this call.
    void start() {
        SessionServices services;
        services.castControl = [this](ConnectedSession&) {
            return std::make_unique<test::RecordingCast>(log);
        };
        services.byom = &byom;
        session = std::make_unique<ConnectedSession>(view, services);
        session->start();
        session->setConnectSucceedDelegate(&list);
    }

    FakeSessionControlPort control;
    fake::FakeCommandPort command;  // listens only where a test needs it
    test::CallLog log;
    test::RecordingSessionView view{log};
    test::RecordingByom byom{log};
    EndOperator list{log};
    std::unique_ptr<ConnectedSession> session;
};

}  // namespace

TEST_F(ConnectedSessionTest, TheTeardownRunsInItsFixedOrder) {
    start();
    ASSERT_TRUE(test::waitUntil([&] { return control.recording().connectionCount() == 1; }));
    // Starting has already written to the log. Without clearing it, the exact comparison below and
    // the index 9 used later would be off.
    log.calls.clear();
    session->cast_disConnectOperator();
    EXPECT_EQ(log.calls, (QStringList{
                             "view.front",
                             "view.closeTip",
                             "view.closePermission",
                             "cast.stopForDisconnect",  // after "disconnect" went to the channel
                             "view.closeTip",
                             "view.releaseMouse",
                             "byom.close 1 1",
                             "byom.quit",
                             "list.disConnectOperator",
                         }));
    EXPECT_TRUE(session->isEnded());
    ASSERT_TRUE(test::waitUntil([&] { return log.count("byom.stop") == 1; }));
    // The teardown itself wrote nine entries, at indexes 0 to 8, so mid(9) is what came later. The
    // bridge is stopped after byomStopDelay, when the session already counts as ended; waiting for
    // byom.stop, the last entry, makes the list complete.
    EXPECT_EQ(log.calls.mid(9), (QStringList{"byom.teardownCam", "byom.stop"}));
    ASSERT_TRUE(test::waitUntil([&] { return control.receivedWithKey("disconnect").size() == 1; }));
    // An ended session is not torn down twice.
    session->cast_disConnectOperator();
    // Nine entries from the teardown and two from the delayed stop make 11; a second teardown
    // would add more.
    EXPECT_EQ(log.calls.size(), 11);
}

TEST_F(ConnectedSessionTest, TheReceiversIdentityGoesToTheView) {
    // Prepared before start(), so the answer is ready when the session asks for it.
    control.replyClientInfo({"Hall", 0, 0, "android", "x", false});
    start();
    ASSERT_TRUE(test::waitUntil([&] { return log.count("view.preview 0") == 1; }));
    // Checked without another wait: by the time the preview entry is logged, both names must have
    // been passed on.
    EXPECT_EQ(log.count("view.name Hall"), 1);
    EXPECT_EQ(log.count("cast.name Hall"), 1);  // the casting screen too
    EXPECT_EQ(session->supportMirrorType(), 0);
}

TEST_F(ConnectedSessionTest, TheCommandSocketReopenedAfterAReconnectionHasTheSessionAsDelegate) {
    ASSERT_TRUE(command.listen("127.0.0.1", 0));
    receivers.push_back(&command);
    NetworkPorts::current().command = command.port();
    start();
    ASSERT_TRUE(test::waitUntil([&] { return control.recording().connectionCount() == 1; }));
    ASSERT_FALSE(KavoraGlobal::getCommandSocket());
    // Five silent heartbeats: the channel dials again, and its new connection re-opens the
    // command socket.
    for (int tick = 1; tick <= 5; ++tick)
        session->masterControlChannel()->sendHostHeartBeat();
    ASSERT_TRUE(test::waitUntil([&] { return command.recording().connectionCount() == 1; }));
    // This shared pointer keeps the socket alive after session.reset(), so the last line can still
    // ask it for its delegate. A pointer left to the destroyed session would be called on the next
    // read.
    const KavoraGlobal::SocketPtr socket = KavoraGlobal::getCommandSocket();
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->delegate(), session->commandSocketDelegate());
    // A reply on it is read; the session going leaves the socket with no delegate.
    command.sendToAll("success\r\n");
    // Gives the reply time to arrive and be read while the session still exists.
    test::spin(50);
    session.reset();
    EXPECT_EQ(socket->delegate(), nullptr);
}

TEST_F(ConnectedSessionTest, SystemSleepStopsTheCastAndKeepsTheSession) {
    start();
    ASSERT_TRUE(test::waitUntil([&] { return control.recording().connectionCount() == 1; }));
    log.calls.clear();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kSystemWillSleep));
    // The plain stop, not the cast.stopForDisconnect of a teardown. It is checked right after the
    // post, so the session must react before post() returns.
    EXPECT_EQ(log.calls, QStringList{"cast.stop"});
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kSystemDidWake));
    EXPECT_EQ(log.calls, QStringList{"cast.stop"});  // waking does nothing
    EXPECT_FALSE(session->isEnded());
    EXPECT_EQ(log.count("list.disConnectOperator"), 0);
}
