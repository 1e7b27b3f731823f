// The session-control channel against the fake receiver's port on 127.0.0.1: the opening
// messages, the heartbeat counter, the supervision and re-dialling, the reader.
#include <QJsonArray>

#include "fakereceiver/FakeSessionControlPort.h"
#include "session/SessionTestUtil.h"
#include "support/LogCapture.h"

using namespace kavora;
using fake::FakeSessionControlPort;

namespace {

// With manual ticks the timer stays quiet during a test, so each call of sendHostHeartBeat is one
// tick and the tests can count them exactly.
struct SessionControlTest : test::SessionFixture {
    void SetUp() override {
        SessionFixture::SetUp();
        ASSERT_TRUE(receiver.listen("127.0.0.1", 0));
        receivers.push_back(&receiver);
        NetworkPorts::current().sessionControl = receiver.port();
        Timings::current().sessionHeartbeat = test::kManualTicks;
    }
    void TearDown() override {
        // The channel goes before the base class ends the sockets, and while op, to which it holds
        // a pointer, still exists.
        channel.reset();
        SessionFixture::TearDown();
    }

    void open() {
        channel = std::make_unique<SessionControlChannel>("127.0.0.1", &op);
        channel->open();
    }
    // The heartbeat values the receiver got, in order.
    QList<int> heartbeats(int connection = 0) const {
        // Messages without the key are skipped, so the client information leaves no gap: heartbeat
        // 0, client information, heartbeat 1 gives {0, 1}.
        QList<int> values;
        for (const QJsonObject& message : receiver.received(connection))
            if (message.contains("heartbeat")) values << message.value("heartbeat").toInt();
        return values;
    }
    bool waitForMessages(int count) {
        // Accepts more than count, because a running timer may add messages between two looks. The
        // result says whether the count was reached in time, so callers assert it.
        return test::waitUntil([&] { return receiver.recording().messageCount() >= count; });
    }

    FakeSessionControlPort receiver;
    test::RecordingSessionOperator op;
    std::unique_ptr<SessionControlChannel> channel;
};

// Suites named *Threads also run under ThreadSanitizer: the reader on the socket's queue, the
// timer and the operator on the main thread.
using SessionChannelsThreads = SessionControlTest;

}  // namespace

TEST_F(SessionControlTest, OpensWithHeartbeatZeroAndTheClientInformationThenCountsUp) {
    UserDefaults::standard().setString("KavoraMacClientName", "Meeting Mac");
    // Brings back a running timer for this test; it is set before open() so that the channel
    // starts with it.
    Timings::current().sessionHeartbeat = 30;
    SessionControlChannel::setHeartbeatCounter(4711);  // a last session's count: restarts at 0
    open();
    // Five messages are heartbeat 0, the client information and heartbeats 1, 2 and 3. The timer
    // may already have sent more, which is why just the first four values are compared below.
    ASSERT_TRUE(waitForMessages(5));
    const QList<QByteArray> lines = receiver.recording().messages();
    // Compared as bytes, since parsing would hide the spacing and the line end that are part of
    // the format.
    EXPECT_EQ(lines[0], "{  \"heartbeat\" : 0}\n");
    const std::optional<QJsonObject> info = FakeSessionControlPort::parseLine(lines[1]);
    ASSERT_TRUE(info);
    // Comparing whole objects makes a missing or an additional key fail too; the order of the keys
    // does not matter.
    EXPECT_EQ(*info, (QJsonObject{{"reportClientInfo", "N"},
                                  {"clientName", "Meeting Mac"},
                                  {"clientType", 5},
                                  {"isTouchable", 0},
                                  {"versionName", "1.0.0"},
                                  {"versionCode", 100}}));
    EXPECT_EQ(heartbeats().mid(0, 4), (QList<int>{0, 1, 2, 3}));
    EXPECT_TRUE(channel->masterConTimer().isActive());
}

TEST_F(SessionControlTest, WithoutAStoredNameTheLoginNameIsReported) {
    open();
    ASSERT_TRUE(waitForMessages(2));
    const QList<QJsonObject> info = receiver.receivedWithKey("reportClientInfo");
    ASSERT_EQ(info.size(), 1);
    // Needed beside the comparison below: a USER variable that is set but empty would make two
    // empty names equal.
    EXPECT_FALSE(info[0].value("clientName").toString().isEmpty());
    EXPECT_EQ(info[0].value("clientName").toString(), qEnvironmentVariable("USER", "root"));
}

TEST_F(SessionControlTest, TheCounterWrapsAfter600000) {
    open();
    // The opening has already sent 0. Four ticks then send 599999, 600000, 0 and 1, so 600000
    // itself still goes out. With the client information that makes six messages, and four silent
    // ticks stay below the fifth, which would re-dial.
    SessionControlChannel::setHeartbeatCounter(599999);
    for (int i = 0; i < 4; ++i)
        channel->sendHostHeartBeat();
    ASSERT_TRUE(waitForMessages(6));
    EXPECT_EQ(heartbeats(), (QList<int>{0, 599999, 600000, 0, 1}));
}

TEST_F(SessionControlTest, AClosedListenerIsRedialledEveryFifthTickAndTheSessionEndsAtTheFourth) {
    struct Case {
        const char* name;
        bool recasting;
        QList<int> redialTicks;
        int giveUpTick;  // 0: never
    };
    const Case cases[] = {
        {"silent receiver", false, {5, 10, 15, 20}, 20},
        // A recast keeps the session: re-dials go on, the count never reaches the end.
        {"during a recast", true, {5, 10, 15, 20, 25}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a receiver of its own, because its listener is stopped halfway through.
        FakeSessionControlPort closing;
        ASSERT_TRUE(closing.listen("127.0.0.1", 0));
        NetworkPorts::current().sessionControl = closing.port();
        KavoraGlobal::setIsRecasting(c.recasting);
        test::RecordingSessionOperator local;
        SessionControlChannel channel("127.0.0.1", &local);
        channel.open();
        // The first connection must be accepted before the listener goes, or the case would begin
        // with a refused connect instead of a lost receiver.
        ASSERT_TRUE(test::waitUntil([&] { return closing.recording().connectionCount() == 1; }));
        closing.stop();  // the listener goes: every re-dial is refused

        QList<int> redials;
        int giveUpAt = 0;
        for (int tick = 1; tick <= 25; ++tick) {
            // A re-dial shows as another socket object in the global slot after the call, so the
            // tick that caused it is known exactly.
            const auto before = KavoraGlobal::getMasterConSocket().get();
            channel.sendHostHeartBeat();
            if (KavoraGlobal::getMasterConSocket().get() != before) redials << tick;
            test::spin(tick % 5 == 0 ? 100 : 5);  // a refused connect must not complete a re-dial
            // Without a recast the sockets change at ticks 5, 10, 15 and 20, and the fourth ends
            // the session, so the loop stops at 20. During a recast it runs on to 25, sees a fifth
            // re-dial and leaves giveUpAt at 0.
            if (!giveUpAt && local.giveUps) giveUpAt = tick;
            if (giveUpAt) break;
        }
        EXPECT_EQ(redials, c.redialTicks);
        EXPECT_EQ(giveUpAt, c.giveUpTick);
        EXPECT_EQ(local.reconnects, 0);
        // The flag is process-wide and would otherwise still hold after the case.
        KavoraGlobal::setIsRecasting(false);
    }
}

TEST_F(SessionChannelsThreads, AReceiverThatAcceptsButNeverAnswersIsRedialledAndTheSessionGoesOn) {
    open();
    ASSERT_TRUE(test::waitUntil([&] { return receiver.recording().connectionCount() == 1; }));
    for (int tick = 1; tick <= 30; ++tick) {
        channel->sendHostHeartBeat();
        if (tick % 5 == 0) {
            // Waits for the re-dial to be accepted before ticking on: at tick 15 the third
            // reconnect is due, and its connection is number 4.
            ASSERT_TRUE(test::waitUntil([&] { return op.reconnects == tick / 5; })) << tick;
            // Seconds pass between ticks: what the restart wrote arrives before the next one.
            const int connection = tick / 5 + 1;
            ASSERT_TRUE(test::waitUntil([&] { return receiver.received(connection).size() == 3; }))
                << tick;
        }
    }
    // Leaves time for a late give-up or a surplus connection to show, since the checks below
    // expect none.
    test::spin(50);
    EXPECT_EQ(op.giveUps, 0);
    // The first connection and six re-dials, at ticks 5 to 30.
    EXPECT_EQ(receiver.recording().connectionCount(), 7);
    // An accepted re-dial clears this count even though no heartbeat was answered. That is why six
    // re-dials do not end the session, while four refused ones in the test above do.
    EXPECT_EQ(channel->masterConSocketReconnectCount(), 0);
    // Every new connection starts over: heartbeat 0, then the client information.
    for (int connection = 2; connection <= 7; ++connection) {
        SCOPED_TRACE(connection);
        const QList<QJsonObject> messages = receiver.received(connection);
        ASSERT_GE(messages.size(), 3);
        // Searched for rather than expected at index 0: the connection carries a third message,
        // whose place is left open. What must hold is that the client information directly follows
        // heartbeat 0.
        const qsizetype zero = messages.indexOf(QJsonObject{{"heartbeat", 0}});
        ASSERT_GE(zero, 0);
        ASSERT_LT(zero + 1, messages.size());
        EXPECT_TRUE(messages[zero + 1].contains("reportClientInfo"));
    }
    // The replaced connections were closed.
    ASSERT_TRUE(test::waitUntil([&] { return receiver.recording().openConnectionCount() == 1; }));
}

TEST_F(SessionControlTest, EveryReplyHeartbeatRestartsTheCountOfSilentTicks) {
    receiver.replyHeartbeat(FakeSessionControlPort::HeartbeatMode::Answer);
    open();
    for (int tick = 1; tick <= 12; ++tick) {
        channel->sendHostHeartBeat();
        // The answer has to arrive before the next tick, or silent ticks would add up. Twelve
        // ticks pass both the fifth and the tenth, where a silent receiver would be re-dialled.
        ASSERT_TRUE(test::waitUntil([&] { return channel->masterConTimeout() == 0; })) << tick;
    }
    EXPECT_EQ(receiver.recording().connectionCount(), 1);
    EXPECT_GE(op.messages.size(), 12);
    EXPECT_EQ(op.messages.last().first, SessionMessageKind::ReplyHeartbeat);
}

TEST_F(SessionChannelsThreads, TheReaderTakesWholeLinesByTheirKeys) {
    open();
    ASSERT_TRUE(test::waitUntil([&] { return receiver.recording().connectionCount() == 1; }));
    const test::LogCapture log;
    // Each heartbeat queues the read that takes what follows (fewer than five: no re-dial).
    auto send = [&](const QByteArray& bytes) {
        channel->sendHostHeartBeat();
        receiver.send(1, bytes);
    };
    // One write carrying two messages, in order.
    send("{\"replyHeartbeat\":1,\"castMode\":2}\n{\"inviteCast\":\"Room 4\"}\n");
    ASSERT_TRUE(test::waitUntil([&] { return op.messages.size() == 2; }));
    // A line cut between two writes is one message.
    send("{\"reportInfo\":\"N\",\"device");
    // Keeps the two halves apart, so the reader meets an unfinished line and has to hold it until
    // the rest comes.
    test::spin(80);
    send("Name\":\"Hall\",\"rotation\":90}\n");
    ASSERT_TRUE(test::waitUntil([&] { return op.messages.size() == 3; }));
    // Names inside values or other keys decide nothing; what does not parse is ignored.
    send(
        "{\"inviteCast\":\"replyHeartbeat\"}\n"
        "{\"replyClientInfo\":\"N\",\"deviceName\":\"replyHeartbeat room\"}\n"
        "replyHeartbeat, not JSON\n"
        "[\"replyHeartbeat\"]\n"
        "\n"
        "{\"flavor\":\"replyHeartbeat\"}\n"
        "{\"castMode\":1,\"replyHeartbeat\":2,\"inviteCast\":\"x\"}\n");
    // Of the seven lines three count: the invitation, the client information and the last one,
    // where replyHeartbeat outranks inviteCast. Plain text, an array, an empty line and an object
    // without a known key add nothing, so three earlier messages become six.
    ASSERT_TRUE(test::waitUntil([&] { return op.messages.size() == 6; }));
    // Gives a wrongly accepted seventh message time to arrive before the list is compared.
    test::spin(50);

    QList<SessionMessageKind> kinds;
    for (const auto& [kind, message] : op.messages)
        kinds << kind;
    EXPECT_EQ(kinds, (QList<SessionMessageKind>{
                         SessionMessageKind::ReplyHeartbeat, SessionMessageKind::InviteCast,
                         SessionMessageKind::ReportInfo, SessionMessageKind::InviteCast,
                         SessionMessageKind::ReplyClientInfo, SessionMessageKind::ReplyHeartbeat}));
    EXPECT_EQ(op.messages[2].second.value("deviceName").toString(), "Hall");
    EXPECT_EQ(op.messages[4].second.value("deviceName").toString(), "replyHeartbeat room");
    // The reportInfo was answered.
    ASSERT_TRUE(test::waitUntil([&] { return receiver.receivedWithKey("replyInfo").size() == 1; }));
    EXPECT_EQ(receiver.receivedWithKey("replyInfo")[0], (QJsonObject{{"replyInfo", "N"}}));
    EXPECT_TRUE(log.anyContains("send to server:<{  \"replyInfo\" : \"N\"}>"));
    // The first write held two lines; the log shows the second alone, so they were split before
    // parsing.
    EXPECT_TRUE(log.anyContains("parserStr:<{\"inviteCast\":\"Room 4\"}>"));
}

TEST_F(SessionChannelsThreads, AfterStopNothingOfTheSessionIsHeardOrSent) {
    receiver.replyHeartbeat(FakeSessionControlPort::HeartbeatMode::Answer);
    open();
    channel->sendHostHeartBeat();
    ASSERT_TRUE(test::waitUntil([&] { return op.messages.size() == 2; }));
    // Can be checked without waiting: the second reply answers heartbeat 1, which was sent last on
    // the same connection, so all three messages have arrived.
    ASSERT_EQ(receiver.recording().messageCount(), 3);  // heartbeats 0 and 1, client info
    channel->stop();
    const auto heard = op.messages.size();
    const int sent = receiver.recording().messageCount();
    EXPECT_FALSE(channel->masterConTimer().isActive());
    // Both directions are tried after the stop: two messages from the receiver, then the channel's
    // three ways of sending. The counts were taken after stop(), so any increase would come from
    // these calls.
    receiver.disconnectClient(1);
    receiver.reportInfo("Later", 0, 1);
    channel->sendHostHeartBeat();
    channel->sendClientInformation();
    channel->sendMessage(SessionMessages::requestCast(7));
    test::spin(150);
    EXPECT_EQ(op.messages.size(), heard);
    EXPECT_EQ(receiver.recording().messageCount(), sent);
}
