// The authorization session of receivers without the session-control channel: the reply words
// and their order, the operator's name, the conversation with the fake receiver's port 53000,
// a refused port, and what each verdict does to a cast, a preview or a file share, also late.
#include <QTcpServer>

#include "core/KavoraGlobal.h"
#include "core/UserDefaultsKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "rig/SessionScreenRig.h"
#include "session/AuthHelper.h"
#include "session/ConnectedSession.h"
#include "session/SessionAuthorization.h"
#include "session/SessionModerator.h"
#include "session/SessionTestUtil.h"
#include "widgets/WidgetNotifications.h"

using namespace kavora;
using fake::FakeAuthorizationPort;

namespace {

// A loopback port where nothing listens.
quint16 refusingPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

Device receiverAt(const QString& address) {
    Device device;
    device.setMHostIp(address);
    return device;
}

}  // namespace

TEST(AuthHelperReplies, TheFirstWordInTheOrderOfTheSearchDecides) {
    using A = AuthHelper;
    struct Case {
        const char* reply;
        std::optional<int> status;
    };
    const Case cases[] = {
        {"allowed", A::AUTH_ALLOW},
        {"ALLOWED\r\n", A::AUTH_ALLOW},  // any letter case
        {"You are AlLoWeD", A::AUTH_ALLOW},
        {"denyed", A::AUTH_DENY},
        {"timeout", A::AUTH_TIMEOUT},
        {"askPermission\r\nBob\r\n", A::AUTH_PEER_DEVICE},
        {"cancel", A::AUTH_PEER_CANCEL},
        {"timeout and cancel", A::AUTH_TIMEOUT},  // the order of the search, not of the text
        {"cancel, then timeout", A::AUTH_TIMEOUT},
        {"denyed though allowed", A::AUTH_ALLOW},
        {"askpermission\r\ntimeout-room\r\n", A::AUTH_TIMEOUT},
        {"denied", std::nullopt},  // the receiver's own spelling only
        {"", std::nullopt},
        {"hello", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(AuthHelper::statusForReply(QString::fromLatin1(c.reply)), c.status);
    }
}

TEST(AuthHelperReplies, TheOperatorsNameRunsFromTheSixteenthCharacterToTheLastTwo) {
    struct Case {
        const char* lowered;
        const char* name;
    };
    const Case cases[] = {
        {"askpermission\r\nx", ""},       // 16 characters: too short for a name
        {"askpermission\r\n\r\n", ""},    // 17: the empty name
        {"askpermission\r\nb\r\n", "b"},  // 18: one character
        {"askpermission\r\nbob's mac\r\n", "bob's mac"},
        {"askpermission", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lowered);
        EXPECT_EQ(AuthHelper::peerDeviceNameFromReply(QString::fromLatin1(c.lowered)),
                  QString::fromLatin1(c.name));
    }
}

TEST(AuthHelperReplies, TheMessagesCarryTheNameOnOneLine) {
    EXPECT_EQ(AuthHelper::connectMessage("Lab\r\nPC"), "Connected\r\nLabPC\r\nhello\r\n");
    EXPECT_EQ(AuthHelper::disconnectMessage("Lab"), "disConnected\r\nLab\r\nhello\r\n");
}

struct AuthHelperTest : test::SessionFixture {
    void SetUp() override {
        SessionFixture::SetUp();
        ASSERT_TRUE(port.listen("127.0.0.1", 0));
        receivers = {&port};
        NetworkPorts::current().authorization = port.port();
    }
    void TearDown() override {
        helper.reset();
        test::spin(20);  // the helper's socket ends
        SessionFixture::TearDown();
    }
    void start(const QString& name = QStringLiteral("lab-pc")) {
        helper = std::make_unique<AuthHelper>(receiverAt("127.0.0.1"), name);
        helper->startAuthCheck();
        helper->setMonitorCallback([this](int status) { statuses << status; });
    }
    FakeAuthorizationPort port;
    std::unique_ptr<AuthHelper> helper;
    QList<int> statuses;
};

TEST_F(AuthHelperTest, AnnouncesTheHostNameAndReportsTheVerdict) {
    UserDefaults::standard().setString(kKavoraMacClientName, QStringLiteral("My Sender"));
    port.answerStart("ALLOWED\r\n");
    start();
    ASSERT_TRUE(test::waitUntil([&] { return statuses.size() == 2; }));
    EXPECT_EQ(statuses, (QList<int>{AuthHelper::AUTH_CONNECTED, AuthHelper::AUTH_ALLOW}));
    EXPECT_EQ(port.announcedNames(), QStringList{"lab-pc"});  // not the sender name
    EXPECT_EQ(port.recording().messages().first(), "Connected\r\nlab-pc\r\nhello\r\n");
    EXPECT_FALSE(AuthHelper::localHostName().isEmpty());
}

TEST_F(AuthHelperTest, AnAskPermissionStoresTheOperatorsNameAndALaterVerdictStillCounts) {
    UserDefaults::standard().removeObjectForKey(QStringLiteral("peerDeviceName"));
    port.answerStart("askPermission\r\nTeacher's DESK\r\n");
    start();
    ASSERT_TRUE(test::waitUntil([&] { return statuses.size() == 2; }));
    EXPECT_EQ(statuses.last(), AuthHelper::AUTH_PEER_DEVICE);
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("peerDeviceName")),
              "teacher's desk");
    // A reply without a word changes nothing and the reading goes on.
    port.verdict("thinking\r\n");
    test::spin(50);
    port.verdict("denyed\r\n");
    ASSERT_TRUE(test::waitUntil([&] { return statuses.size() == 3; }));
    EXPECT_EQ(statuses.last(), AuthHelper::AUTH_DENY);
}

TEST_F(AuthHelperTest, StopSendsTheWithdrawalAndKeepsListening) {
    port.answerStop("cancel\r\n");
    start();
    ASSERT_TRUE(test::waitUntil([&] { return !statuses.isEmpty(); }));
    helper->stopAuthCheck();
    ASSERT_TRUE(test::waitUntil([&] { return statuses.size() == 2; }));
    EXPECT_EQ(port.stopCount(), 1);
    EXPECT_EQ(statuses.last(), AuthHelper::AUTH_PEER_CANCEL);
    port.verdict("allowed\r\n");  // the connection is still open
    ASSERT_TRUE(test::waitUntil([&] { return statuses.size() == 3; }));
}

TEST_F(AuthHelperTest, WithoutACallbackRepliesAreIgnored) {
    port.answerStart("allowed\r\n");
    helper = std::make_unique<AuthHelper>(receiverAt("127.0.0.1"), "lab-pc");
    helper->startAuthCheck();
    ASSERT_TRUE(test::waitUntil([&] { return port.recording().messages().size() == 1; }));
    test::spin(50);
    helper->setMonitorCallback([this](int status) { statuses << status; });
    port.verdict("denyed\r\n");
    test::spin(100);
    EXPECT_TRUE(statuses.isEmpty());  // no further read was queued
}

TEST_F(AuthHelperTest, ARefusedPortMeansAllowed) {
    NetworkPorts::current().authorization = refusingPort();
    start();
    ASSERT_TRUE(test::waitUntil([&] { return !statuses.isEmpty(); }));
    EXPECT_EQ(statuses, QList<int>{AuthHelper::AUTH_ALLOW});
}

// A session with a receiver without the session-control channel, the real moderator and
// authorization session, and the fake receiver's port 53000.
struct SessionAuthorizationTest : test::SessionFixture {
    void SetUp() override {
        SessionFixture::SetUp();
        ASSERT_TRUE(port.listen("127.0.0.1", 0));
        receivers = {&port};
        NetworkPorts::current().authorization = port.port();
        Timings::current().byomStopDelay = 20;
        Timings::current().interactionTipTimeout = 150;
        KavoraGlobal::createPingQueue();
        KavoraGlobal::setIsWindowReceiver(true);  // no direct-cast channel
        auto device = std::make_shared<Device>();
        device->setMHostIp("127.0.0.1");
        device->setMServer_features(0);
        KavoraGlobal::setChoseDevice(device);
        SessionServices services;
        services.castControl = [this](ConnectedSession&) {
            return std::make_unique<test::RecordingCast>(log);
        };
        services.fileSharing = [this](ConnectedSession&) {
            return std::make_unique<test::RecordingFiles>(log);
        };
        services.byom = &byom;
        session = std::make_unique<ConnectedSession>(view, services);
        session->start();
        log.calls.clear();
    }
    void TearDown() override {
        session.reset();
        test::spin(20);
        KavoraGlobal::releaseQueues();
        SessionFixture::TearDown();
    }
    FakeAuthorizationPort port;
    test::CallLog log;
    test::RecordingSessionView view{log};
    test::RecordingByom byom{log};
    std::unique_ptr<ConnectedSession> session;
};

TEST_F(SessionAuthorizationTest, EachVerdictByKind) {
    struct Case {
        const char* name;
        void (*click)(ConnectedSession&);
        const char* reply;
        const char* call;  // what runs, or the tip shown
    };
    auto cast = [](ConnectedSession& s) { s.connectSucceed_castButtonClickAction(); };
    auto preview = [](ConnectedSession& s) { s.connectSucceed_ifpButtonClickAction(); };
    auto share = [](ConnectedSession& s) { s.filrEdoreButtonClickPack(); };
    const Case cases[] = {
        {"cast allowed", cast, "allowed", "cast.start 1"},
        {"cast denied", cast, "denyed", "view.tip cast_rejected"},
        {"cast timed out", cast, "timeout", "view.tip cast_timeout"},
        {"preview allowed", preview, "allowed", "cast.startIfp"},
        {"preview denied", preview, "denyed", "view.tip ifp_rejected"},
        {"preview timed out", preview, "timeout", "view.tip v3_auth_timeout"},
        {"file share allowed", share, "allowed", "files.share"},
        {"file share denied", share, "denyed", "view.tip filrEdore_rejected"},
        {"file share timed out", share, "timeout", "view.tip v3_auth_timeout"},
    };
    Timings::current().interactionTipTimeout = 5000;  // the verdict always comes first
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port.script().clear();
        port.answerStart(QByteArray(c.reply) + "\r\n");
        log.calls.clear();
        view.closeTipWindow();
        c.click(*session);
        ASSERT_TRUE(test::waitUntil([&] { return log.count(c.call) == 1; }));
        EXPECT_FALSE(session->interactionTipWindowTimer().isActive());
    }
    EXPECT_EQ(port.recording().connectionCount(), 9);  // one conversation per request
}

TEST_F(SessionAuthorizationTest, AskingItsOperatorOrConnectingChangesNothingOnScreen) {
    port.answerStart("askPermission\r\nDesk\r\n");
    session->connectSucceed_castButtonClickAction();
    ASSERT_TRUE(test::waitUntil([&] {
        return UserDefaults::standard().stringForKey(QStringLiteral("peerDeviceName")) == "desk";
    }));
    test::spin(20);
    EXPECT_EQ(view.tipId, "cast_initiativeRequest");
    EXPECT_TRUE(view.tipVisible);
    EXPECT_EQ(log.count("cast.start 1"), 0);
}

TEST_F(SessionAuthorizationTest, AReceiverWithoutTheServiceLetsTheCastStartAtOnce) {
    NetworkPorts::current().authorization = refusingPort();
    session->connectSucceed_castButtonClickAction();
    ASSERT_TRUE(test::waitUntil([&] { return log.count("cast.start 1") == 1; }));
    EXPECT_FALSE(view.tipVisible);
}

TEST_F(SessionAuthorizationTest, AnAllowedAfterTheTimeOutStillActsButNotAfterACancel) {
    port.answerStart("allowed\r\n", /*held=*/true);
    session->connectSucceed_castButtonClickAction();
    ASSERT_TRUE(test::waitUntil([&] { return view.tipId == "v3_auth_timeout"; }));
    ASSERT_TRUE(test::waitUntil([&] { return port.heldCount() == 1; }));
    port.releaseHeld();
    ASSERT_TRUE(test::waitUntil([&] { return log.count("cast.start 1") == 1; }));
    EXPECT_FALSE(view.tipVisible);

    log.calls.clear();
    session->connectSucceed_castButtonClickAction();
    ASSERT_TRUE(test::waitUntil([&] { return port.heldCount() == 1; }));
    NotificationCenter::defaultCenter().post(kIniativeCancelRequestCast);
    ASSERT_TRUE(test::waitUntil([&] { return port.stopCount() == 1; }));
    port.releaseHeld();
    test::spin(100);
    EXPECT_EQ(log.count("cast.start 1"), 0);
    EXPECT_FALSE(
        session->moderator().isCancelled(ModeratorRequest::Cast));  // the verdict cleared it
}

TEST_F(SessionAuthorizationTest, TheSessionsEndClosesTheLastConversation) {
    port.answerStart("askPermission\r\nDesk\r\n");
    session->connectSucceed_castButtonClickAction();
    ASSERT_TRUE(test::waitUntil([&] { return port.recording().openConnectionCount() == 1; }));
    session->cast_disConnectOperator();
    ASSERT_TRUE(test::waitUntil([&] { return port.recording().openConnectionCount() == 0; }));
    port.verdict("allowed\r\n");
    test::spin(50);
    EXPECT_EQ(log.count("cast.start 1"), 0);
}
