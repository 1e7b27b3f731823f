// The direct-cast channel against the fake receiver's port on 127.0.0.1: the heartbeat's lines,
// the re-creation after seven silent ticks, the receiver's start and stop commands.
#include "fakereceiver/FakeDirectCastPort.h"
#include "session/SessionTestUtil.h"
#include "support/LogCapture.h"

using namespace kavora;
using fake::FakeDirectCastPort;

namespace {

struct DirectCastTest : test::SessionFixture {
    void SetUp() override {
        SessionFixture::SetUp();
        ASSERT_TRUE(receiver.listen("127.0.0.1", 0));
        receivers.push_back(&receiver);
        NetworkPorts::current().directCast = receiver.port();
        // The timer is kept out of the way, so the tests send heartbeats by calling
        // sendDirectCastHeartBeat() and know the exact count. The tests of the timer itself set a
        // short period before open().
        Timings::current().directCastHeartbeat = test::kManualTicks;
    }
    void TearDown() override {
        channel.reset();
        SessionFixture::TearDown();
    }
    // Returns once the receiver has seen the connection, so each test starts at connection 1. A
    // failed ASSERT leaves this helper alone, not the test that called it.
    void open() {
        channel = std::make_unique<DirectCastChannel>("127.0.0.1", &op);
        channel->open();
        ASSERT_TRUE(test::waitUntil([&] { return receiver.recording().connectionCount() == 1; }));
    }

    FakeDirectCastPort receiver;
    test::RecordingDirectCastOperator op;
    std::unique_ptr<DirectCastChannel> channel;
};

}  // namespace

TEST_F(DirectCastTest, HeartbeatsCarryTheSequenceTheNameWithoutLineBreaksAndTheCastingState) {
    // A line break in the name would end the Name line early and turn the rest into a line of its
    // own, so both characters have to go.
    UserDefaults::standard().setString("KavoraMacClientName", "Room\r\n7");
    Timings::current().directCastHeartbeat = 30;
    // The counter is static and runs on from one channel to the next, so the expected numbers are
    // counted from its present value and not from a fixed one.
    const std::int64_t first = DirectCastChannel::sequenceCounter();
    open();
    ASSERT_TRUE(test::waitUntil([&] { return receiver.heartbeats().size() >= 2; }));
    KavoraGlobal::setIsCasting(true);
    // A heartbeat may already be on its way when the flag changes, so one index is left unchecked.
    // With 2 received, castingFrom is 3: index 2 may carry either status, and the wait runs until
    // 4 have arrived, so that index 3 is there to be checked.
    const int castingFrom = static_cast<int>(receiver.heartbeats().size()) + 1;
    ASSERT_TRUE(test::waitUntil([&] { return receiver.heartbeats().size() >= castingFrom + 1; }));

    const QList<FakeDirectCastPort::Heartbeat> heartbeats = receiver.heartbeats();
    for (qsizetype i = 0; i < heartbeats.size(); ++i) {
        SCOPED_TRACE(i);
        const FakeDirectCastPort::Heartbeat& h = heartbeats[i];
        EXPECT_EQ(h.requestLine, "OPTIONS rtsp://127.0.0.1 RTSP/1.0");
        EXPECT_EQ(h.cseq, first + i);
        EXPECT_EQ(h.name, "Room7");
        EXPECT_EQ(h.system, "1");
        EXPECT_EQ(h.contentLength, "0");
        if (i < 2) {
            EXPECT_EQ(h.status, 0);
        }
        if (i >= castingFrom) {
            EXPECT_EQ(h.status, 1);
        }
    }
    EXPECT_EQ(receiver.recording().messages().constFirst(),
              QByteArray("OPTIONS rtsp://127.0.0.1 RTSP/1.0\r\nCSeq: ") +
                  QByteArray::number(static_cast<qlonglong>(first)) +
                  "\r\nName: Room7\r\nStatus: 0\r\nSystem: 1\r\nContent-Length: 0\r\n\r\n");
}

TEST_F(DirectCastTest, TheFormatTakesTheNameAsItStands) {
    // The percent signs are the point: filling the text with chained QString::arg() calls would
    // take %1 and %2 inside the name for places to fill.
    EXPECT_EQ(DirectCastChannel::DirectCastHeartbeat("10.0.0.2", 3, "50%1 %2", false),
              "OPTIONS rtsp://10.0.0.2 RTSP/1.0\r\nCSeq: 3\r\nName: 50%1 %2\r\nStatus: 0\r\n"
              "System: 1\r\nContent-Length: 0\r\n\r\n");
}

TEST_F(DirectCastTest, WithoutAStoredNameTheLoginNameIsSent) {
    open();
    channel->sendDirectCastHeartBeat();
    ASSERT_TRUE(test::waitUntil([&] { return receiver.heartbeats().size() == 1; }));
    EXPECT_EQ(receiver.heartbeats()[0].name, qEnvironmentVariable("USER", "root"));
}

TEST_F(DirectCastTest, ASilentReceiverGetsANewSocketEverySeventhTickAndTheSequenceGoesOn) {
    open();
    const std::int64_t first = DirectCastChannel::sequenceCounter();
    const test::LogCapture log;
    for (int tick = 1; tick <= 21; ++tick) {
        channel->sendDirectCastHeartBeat();
        // Integer division gives the step: ticks 1 to 6 expect 1 connection, 7 to 13 expect 2, 14
        // to 20 expect 3 and tick 21 expects 4. Waiting on each tick for the connection and the
        // heartbeat keeps the recorded order across sockets fixed.
        const int expected = 1 + tick / 7;
        ASSERT_TRUE(test::waitUntil([&] {
            return receiver.recording().connectionCount() == expected &&
                   receiver.heartbeats().size() == tick;
        })) << tick;
    }
    EXPECT_EQ(receiver.recording().connectionCount(), 4);
    QList<int> connections;
    for (const FakeDirectCastPort::Heartbeat& h : receiver.heartbeats())
        connections << h.connection;
    // The heartbeat of a re-creating tick goes out on the new socket.
    EXPECT_EQ(connections,
              (QList<int>{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 4}));
    // The 21 heartbeats are numbered first to first + 20, so a new socket neither restarts the
    // sequence nor skips a number.
    EXPECT_EQ(receiver.heartbeats().last().cseq, first + 20);
    EXPECT_TRUE(log.anyContains("directCast心跳超时！！！！！"));
    ASSERT_TRUE(test::waitUntil([&] { return receiver.recording().openConnectionCount() == 1; }));
}

TEST_F(DirectCastTest, AnyAnswerResetsTheMissCount) {
    receiver.answerHeartbeats(true);
    open();
    // Ten ticks are more than the seven after which a silent receiver gets a new socket, so a
    // single connection at the end shows that the answers kept the count down.
    for (int tick = 1; tick <= 10; ++tick) {
        channel->sendDirectCastHeartBeat();
        ASSERT_TRUE(test::waitUntil([&] { return channel->directCastTimeout() == 0; })) << tick;
    }
    EXPECT_EQ(receiver.recording().connectionCount(), 1);
    EXPECT_TRUE(op.commands.isEmpty());
}

TEST_F(DirectCastTest, StartAndStopCommandsReachTheOperator) {
    open();
    const test::LogCapture log;
    // Pushed before any heartbeat: the socket's first read carries it.
    receiver.sendCommand(768);
    ASSERT_TRUE(test::waitUntil([&] { return op.commands.size() == 1; }));
    // Every heartbeat queues the read that takes the next answer.
    auto answer = [&](const QByteArray& bytes) {
        // The heartbeat raises the miss count to 1 and reading the answer brings it back to 0.
        // Waiting for that 0 makes sure the bytes were read before the next piece is sent, so the
        // cut object really arrives in two reads.
        channel->sendDirectCastHeartBeat();
        ASSERT_EQ(channel->directCastTimeout(), 1);
        receiver.send(1, bytes);
        ASSERT_TRUE(test::waitUntil([&] { return channel->directCastTimeout() == 0; }));
    };
    answer("RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n{\"command\":769}");
    // Other values, broken objects and texts without an object do nothing; an object cut
    // between two reads is completed by the second.
    answer("{\"command\":770}");
    answer("command without an object");
    answer("{\"command\":76");
    // Every object of a read counts, in order.
    answer("8} trailing {\"command\":769}");
    answer("{\"command\":769}{\"command\":768}");  // two objects back to back
    test::spin(50);
    // The first 768 is the pushed command and the first 769 comes from the body of the RTSP reply.
    // The value 770 and the bare text add nothing. The completed object gives 768 and its follower
    // 769, and the last read gives 769 and 768.
    EXPECT_EQ(op.commands, (QList<std::int64_t>{768, 769, 768, 769, 769, 768}));
    EXPECT_TRUE(log.anyContains("recv start command from receiver"));
    EXPECT_TRUE(log.anyContains("recv stop command from receiver"));
    EXPECT_TRUE(log.anyContains("Not Found"));
}

TEST_F(DirectCastTest, AfterStopNoCommandIsHeardAndNoHeartbeatSent) {
    Timings::current().directCastHeartbeat = 20;
    open();
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.heartbeats().isEmpty(); }));
    channel->stop();
    EXPECT_FALSE(channel->directCastTimer().isActive());
    // Lets heartbeats sent before stop() arrive, so that the count taken next is final. The later
    // spin of 120 covers six periods of the 20 timer and would show one that still ran.
    test::spin(30);
    const auto sent = receiver.heartbeats().size();
    receiver.sendCommand(768, 1);
    channel->sendDirectCastHeartBeat();
    test::spin(120);
    EXPECT_TRUE(op.commands.isEmpty());
    EXPECT_EQ(receiver.heartbeats().size(), sent);
}

TEST(DirectCastCommand, TheIntegerCommandOfAnObject) {
    // An empty optional means that no command was found, which keeps it apart from a command with
    // some other number. The row with braces inside a text shows that quoted braces do not end the
    // object.
    struct Case {
        const char* object;
        std::optional<std::int64_t> command;
    };
    const Case cases[] = {
        {"{\"command\":768}", 768},
        {"{\"command\": 769 }", 769},
        {"{\"command\":\"768\"}", 768},  // a numeric text counts
        {"{\"note\":\"}{\",\"command\":769}", 769},
        {"{\"other\":768}", std::nullopt},
        {"{\"x\":}", std::nullopt},  // not an object after all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        EXPECT_EQ(directCastCommand(c.object), c.command);
    }
}
