/*
 * Checks the session control and direct cast channels over loopback TCP, running the same test
 * bodies over a two-row table so that both are held to one set of rules. A fake receiver listens
 * on an ephemeral port, the channel's socket connects to it with a SocketRecorder as delegate, and
 * the test compares what the receiver recorded with what the delegate heard. The sockets are
 * process-wide state in KavoraGlobal, so they are released around tests and at the end of each
 * pass. Expected arrivals are awaited with waitUntil; a fixed spin gives an unwanted one time to
 * show up before it is ruled out.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <QVariant>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalSockets.h"
#include "core/NetworkPorts.h"
#include "fakereceiver/FakeCommandPort.h"
#include "fakereceiver/FakeDirectCastPort.h"
#include "fakereceiver/FakeSessionControlPort.h"
#include "platform/AsyncSocket.h"
#include "platform/SerialQueue.h"
#include "support/LogCapture.h"
#include "support/SocketRecorder.h"
#include "support/TestUtil.h"

using namespace kavora;
using kavora::test::SocketRecorder;

namespace {

// What tells the two channels apart.
struct Channel {
    const char* name;
    std::function<KavoraGlobal::SocketPtr(const QString&, std::int64_t, AsyncSocketDelegate*)>
        create;
    std::function<KavoraGlobal::SocketPtr()> current;
    std::function<void(const QString&)> send;
    std::function<std::unique_ptr<fake::FakeTcpPort>()> makeReceiver;
    const char* queueLabel;
    // The first tag belongs to the read that is already waiting when a socket has just been
    // created; the second is shared by the write and the read that a send queues.
    long firstReadTag, sendTag;
    QByteArray sample;  // one message as the channel sends it
};

const Channel kChannels[] = {
    {"session control", KavoraGlobal::createMasterConSocket, KavoraGlobal::getMasterConSocket,
     KavoraGlobal::sendCommandToReceive,
     [] { return std::make_unique<fake::FakeSessionControlPort>(); },
     "com.kavora.KavoraPub.masterControl", 110, 0, "{  \"heartbeat\" : 0}\n"},
    {"direct cast", KavoraGlobal::createDirectCastSocket, KavoraGlobal::getDirectCastSocket,
     KavoraGlobal::directCastSendCommandToReceive,
     [] { return std::make_unique<fake::FakeDirectCastPort>(); }, "com.kavora.KavoraPub.directCast",
     111, 51060,
     "OPTIONS rtsp://127.0.0.1 RTSP/1.0\r\nCSeq: 0\r\nName: n\r\nStatus: 0\r\nSystem: 1\r\n"
     "Content-Length: 0\r\n\r\n"},
};

// A receiver for the channel on an ephemeral port of 127.0.0.1; none when it cannot listen.
std::unique_ptr<fake::FakeTcpPort> listeningReceiver(const Channel& c) {
    auto receiver = c.makeReceiver();
    // Port 0 lets the system pick a free port, so callers must take the real one from port()
    // afterwards.
    return receiver->listen("127.0.0.1", 0) ? std::move(receiver) : nullptr;
}

// Both ends of a test clear the global state, so a socket left by an earlier test cannot leak in
// and none is left for the next.
struct ChannelFixture : ::testing::Test {
    void SetUp() override {
        KavoraGlobal::resetForTesting();
        KavoraGlobal::releaseSockets();
    }
    void TearDown() override {
        KavoraGlobal::releaseSockets();
        KavoraGlobal::resetForTesting();
        // Gives the event loop a moment to finish what releasing the sockets left for the main
        // thread.
        test::spin(20);
    }
};
using ChannelSockets = ChannelFixture;

// Lets go of the process-wide sockets before the delegates declared ahead of it go away.
struct ReleaseSockets {
    // Locals are destroyed in reverse order, so a guard declared after the recorder runs first.
    // Declared before it, the global socket would still hold a pointer to a recorder that is
    // already gone. The guard also covers the early return of a failed ASSERT.
    ~ReleaseSockets() { KavoraGlobal::releaseSockets(); }
};
using ChannelSocketsThreads = ChannelFixture;

}  // namespace

// Reads are served in the order they were queued, which is what makes the tags predictable. For
// direct cast, the pushed "first" uses up the opening read with tag 111; the send then queues a
// write and a read with tag 51060, and "answer" completes that read. The delegate therefore sees
// read tags 111, 51060 and the single write tag 51060.
TEST_F(ChannelSockets, FirstReadTagsAndSendTags) {
    for (const Channel& c : kChannels) {
        SCOPED_TRACE(c.name);
        const auto receiver = listeningReceiver(c);
        ASSERT_TRUE(receiver);
        SocketRecorder rec;
        const ReleaseSockets release;
        ASSERT_TRUE(c.create("127.0.0.1", receiver->port(), &rec));
        // Connections are numbered from 1 as the receiver accepts them, so send(1, ...) needs this
        // wait first.
        ASSERT_TRUE(test::waitUntil([&] { return receiver->recording().connectionCount() == 1; }));
        receiver->send(1, "first\n");
        ASSERT_TRUE(test::waitUntil([&] { return rec.readCount() == 1; }));
        c.send(QString::fromUtf8(c.sample));
        ASSERT_TRUE(test::waitUntil([&] { return receiver->recording().messageCount() == 1; }));
        EXPECT_EQ(receiver->recording().messages(), QList<QByteArray>{c.sample});
        receiver->send(1, "answer\n");
        ASSERT_TRUE(test::waitUntil([&] { return rec.readCount() == 2; }));
        EXPECT_EQ(rec.readTags(), (QList<long>{c.firstReadTag, c.sendTag}));
        EXPECT_EQ(rec.writeTags(), QList<long>{c.sendTag});
        // The callback thread carries the label of the queue, which shows that delivery happens on
        // the channel's own queue.
        EXPECT_EQ(rec.readThreads().constFirst()->objectName(), c.queueLabel);
    }
}

// A create that fails still drops the socket that was there. The working connection is opened
// first so that a message sent through a leftover socket would have a receiver to show up at.
TEST_F(ChannelSockets, WithoutASocketSendingDoesNothing) {
    for (const Channel& c : kChannels) {
        SCOPED_TRACE(c.name);
        const auto receiver = listeningReceiver(c);
        ASSERT_TRUE(receiver);
        SocketRecorder rec;
        const ReleaseSockets release;
        ASSERT_TRUE(c.create("127.0.0.1", receiver->port(), &rec));
        QStringList logLines;
        {
            // The capture lives only for the failing create, so the count of one line below is not
            // disturbed by what the first create or the later send may log.
            const test::LogCapture log;
            EXPECT_EQ(c.create("", receiver->port(), &rec), nullptr);  // replaces the first
            logLines = log.lines();
        }
        EXPECT_EQ(c.current(), nullptr);
        c.send(QString::fromUtf8(c.sample));
        // Time for a message that should not exist to reach the receiver.
        test::spin(100);
        EXPECT_EQ(receiver->recording().messageCount(), 0);
        ASSERT_EQ(logLines.size(), 1);
        EXPECT_TRUE(logLines[0].startsWith("zobu, ")) << logLines[0].toStdString();
    }
}

TEST_F(ChannelSockets, SetSocketDelegateReachesAllThreeAndNoneSilencesThem) {
    fake::FakeCommandPort command;
    fake::FakeSessionControlPort control;
    fake::FakeDirectCastPort directCast;
    for (fake::FakeTcpPort* port :
         std::initializer_list<fake::FakeTcpPort*>{&command, &control, &directCast})
        ASSERT_TRUE(port->listen("127.0.0.1", 0));
    SocketRecorder first, later;
    const ReleaseSockets release;
    const KavoraGlobal::SocketPtr sockets[] = {
        KavoraGlobal::CreateSocket("127.0.0.1", command.port(), &first),
        KavoraGlobal::createMasterConSocket("127.0.0.1", control.port(), &first),
        KavoraGlobal::createDirectCastSocket("127.0.0.1", directCast.port(), &first),
    };
    for (const auto& socket : sockets) {
        ASSERT_TRUE(socket);
        // A marker value: the delegate change below must leave each socket without user data, and
        // that can only be seen if there was some before.
        socket->setUserData(7);
    }
    // The receivers must have accepted all three connections before they can push on connection 1.
    ASSERT_TRUE(test::waitUntil([&] {
        return command.recording().connectionCount() == 1 &&
               control.recording().connectionCount() == 1 &&
               directCast.recording().connectionCount() == 1;
    }));

    KavoraGlobal::setSocketDelegate(&later);
    for (const auto& socket : sockets)
        EXPECT_FALSE(socket->userData().isValid());
    // The reads queued at creation are still pending here. They were queued while first was the
    // delegate, yet the data goes to later, so the delegate is looked up at delivery and not fixed
    // when a read is queued.
    command.send(1, "a");
    control.send(1, "b\n");
    directCast.send(1, "c");
    ASSERT_TRUE(test::waitUntil([&] { return later.readCount() == 3; }));
    EXPECT_EQ(first.readCount(), 0);

    KavoraGlobal::setSocketDelegate(nullptr);
    // Without these sends the silence could simply mean that no read was waiting, since the three
    // pushes above used up the opening ones.
    KavoraGlobal::sendCommandToReceive("{}\n");  // queues reads for nobody
    KavoraGlobal::directCastSendCommandToReceive("OPTIONS\r\n\r\n");
    command.send(1, "unheard");
    control.send(1, "unheard\n");
    directCast.send(1, "unheard");
    test::spin(150);
    EXPECT_EQ(later.readCount(), 3);
    for (const auto& socket : sockets)
        EXPECT_TRUE(socket->isConnected());  // open, only silent
}

TEST_F(ChannelSocketsThreads, RecreatingClosesTheOldSocketAndDeliversOnTheNewQueue) {
    for (const Channel& c : kChannels) {
        SCOPED_TRACE(c.name);
        const auto receiver = listeningReceiver(c);
        ASSERT_TRUE(receiver);
        SocketRecorder first, second;
        const ReleaseSockets release;
        // Keeping this pointer lets the old socket's queue be compared with the new one after
        // KavoraGlobal has moved on to the replacement.
        const auto old = c.create("127.0.0.1", receiver->port(), &first);
        ASSERT_TRUE(old);
        ASSERT_TRUE(test::waitUntil([&] { return receiver->recording().connectionCount() == 1; }));
        receiver->send(1, "hello\n");
        ASSERT_TRUE(test::waitUntil([&] { return first.readCount() == 1; }));
        QThread* oldThread = first.readThreads().constFirst();

        const auto replacement = c.create("127.0.0.1", receiver->port(), &second);
        ASSERT_TRUE(replacement);
        // Taken once create has returned, so the rule being checked is that the old delegate hears
        // nothing after that point, including no disconnect.
        const QStringList heard = first.events();  // from here on, nothing more
        EXPECT_NE(replacement->delegateQueue(), old->delegateQueue());
        receiver->send(1, "to the old socket\n");
        // Connection 2 is the replacement. Until it is accepted, a push to it would have no
        // connection to go to.
        ASSERT_TRUE(test::waitUntil([&] { return receiver->recording().connectionCount() == 2; }));
        receiver->send(2, "to the new socket\n");
        ASSERT_TRUE(test::waitUntil([&] { return second.readCount() == 1; }));

        EXPECT_EQ(second.readTags(), QList<long>{c.firstReadTag});
        QThread* newThread = second.readThreads().constFirst();
        EXPECT_NE(newThread, oldThread);
        EXPECT_EQ(newThread, replacement->delegateQueue()->thread());
        EXPECT_EQ(newThread->objectName(), c.queueLabel);
        // The old socket was closed and told its delegate nothing.
        ASSERT_TRUE(
            test::waitUntil([&] { return receiver->recording().openConnectionCount() == 1; }));
        test::spin(50);
        EXPECT_EQ(first.events(), heard);
    }
}

// Three threads send about every 200 microseconds while the main thread swaps the socket five
// times. One socket before the loop and five in it make six connections, so the last one is number
// 6.
TEST_F(ChannelSocketsThreads, SendsFromOtherThreadsWhileTheMainThreadReplacesTheSocket) {
    for (const Channel& c : kChannels) {
        SCOPED_TRACE(c.name);
        const auto receiver = listeningReceiver(c);
        ASSERT_TRUE(receiver);
        SocketRecorder rec;
        const ReleaseSockets release;
        ASSERT_TRUE(c.create("127.0.0.1", receiver->port(), &rec));
        // Both are shared with the sender threads. The total in sent is final once the threads are
        // joined, which is why it is compared only after that.
        std::atomic<bool> stop{false};
        std::atomic<int> sent{0};
        std::vector<std::thread> senders;
        for (int t = 0; t < 3; ++t)
            senders.emplace_back([&] {
                while (!stop) {
                    c.send(QString::fromUtf8(c.sample));
                    ++sent;
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            });
        // A failure in the loop is kept in this flag and asserted after the joins. An ASSERT here
        // would return with the threads still joinable, and destroying a joinable std::thread ends
        // the process.
        bool replaced = true;
        for (int round = 0; round < 5 && replaced; ++round) {
            // Each socket is replaced once it is connected and has carried messages for a while:
            // one replaced sooner may never connect, and the receiver would number the ones
            // after it differently.
            replaced = test::waitUntil(
                [&] { return receiver->recording().connectionCount() == round + 1; });
            EXPECT_TRUE(replaced) << "connection " << round + 1;
            test::spin(20);
            replaced = replaced && c.create("127.0.0.1", receiver->port(), &rec);
        }
        stop = true;
        for (auto& t : senders)
            t.join();
        ASSERT_TRUE(replaced);
        // Can be 5 or 6, because the receiver may not have accepted the sixth connection yet.
        const int last = receiver->recording().connectionCount();
        // The other senders have stopped, so these five go to the last socket and prove that it
        // still works after all the swaps.
        for (int i = 0; i < 5; ++i)
            c.send(QString::fromUtf8(c.sample));
        ASSERT_TRUE(test::waitUntil([&] {
            return receiver->recording().connectionCount() == 6 &&
                   receiver->recording().messages(6).size() >= 5;
        }));
        EXPECT_GE(last, 5);
        // Every message arrived whole, whichever socket carried it.
        for (const QByteArray& message : receiver->recording().messages())
            ASSERT_EQ(message, c.sample);
        // An upper bound only: a message may be lost when its socket is replaced, but a higher
        // count would mean that one was sent twice.
        EXPECT_LE(receiver->recording().messageCount(), sent + 5);
    }
}

// The send is followed at once by the close, so the write may still be pending. It must reach the
// receiver whole before the connection ends. Each pass opens one channel, so the close also runs
// with the other one absent.
TEST_F(ChannelSockets, TheSessionEndClosesBothChannelsAfterTheirLastWrites) {
    for (const Channel& c : kChannels) {
        SCOPED_TRACE(c.name);
        const auto receiver = listeningReceiver(c);
        ASSERT_TRUE(receiver);
        SocketRecorder rec;
        const ReleaseSockets release;
        const auto socket = c.create("127.0.0.1", receiver->port(), &rec);
        ASSERT_TRUE(socket);
        ASSERT_TRUE(test::waitUntil(
            [&] { return socket->isConnected() && receiver->recording().connectionCount() == 1; }));
        c.send(QString::fromUtf8(c.sample));
        KavoraGlobal::closeChannelSockets();
        // The channel gives up its socket at once, even though the connection itself may take a
        // little longer to end.
        EXPECT_EQ(c.current(), nullptr);
        ASSERT_TRUE(
            test::waitUntil([&] { return receiver->recording().openConnectionCount() == 0; }));
        EXPECT_EQ(receiver->recording().messages(), QList<QByteArray>{c.sample});
        receiver->send(1, "unheard\n");
        test::spin(50);
        EXPECT_EQ(rec.readCount(), 0);
    }
}
