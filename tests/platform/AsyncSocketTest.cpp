/*
 * Drives AsyncSocket over real loopback connections against a small scripted Qt server, with a
 * recorder as the delegate that notes connections, reads, tags and errors. A typical test
 * connects, queues reads or writes, often before the connection is up, lets the server send chosen
 * bytes, and then waits for what the recorder or the server has collected. The server lives on the
 * test's own thread, so it accepts and receives only while the event loop runs there, and its peer
 * exists only once a connection has been accepted. A socket given a SerialQueue calls its delegate
 * on that queue's thread instead of the main one.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <mutex>

#include "platform/AsyncSocket.h"
#include "platform/SerialQueue.h"
#include "support/SilentListener.h"
#include "support/SocketRecorder.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

using Recorder = test::SocketRecorder;

// A one-connection server on 127.0.0.1 that the test scripts.
struct Server {
    QTcpServer server;
    // The server object owns the accepted socket; this pointer turns null by itself if that socket
    // is deleted, hence the null checks in tests that wait for the close.
    QPointer<QTcpSocket> peer;
    // Collects bytes as they come in and is never cleared, so tests compare against the whole
    // stream so far.
    QByteArray received;
    Server() {
        // Port 0 picks a free port, which port() reports, so tests do not collide over a fixed
        // number.
        EXPECT_TRUE(server.listen(QHostAddress("127.0.0.1"), 0));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, [this] { received += peer->readAll(); });
        });
    }
    quint16 port() const { return server.serverPort(); }
    // The client may count as connected before the server has accepted, because the kernel
    // completes the handshake. send() uses the peer without a check, so this has to succeed first.
    bool waitPeer() {
        return test::waitUntil([this] { return !peer.isNull(); });
    }
    void send(const QByteArray& bytes) {
        peer->write(bytes);
        // Hands the bytes to the kernel at once; otherwise they would wait for the event loop, and
        // two sends could leave as one segment.
        peer->flush();
    }
};

}  // namespace

TEST(AsyncSocket, ReadsCompleteInOrderAcrossSplitAndMergedSegments) {
    Server server;
    Recorder rec;
    AsyncSocket sock(&rec);
    ASSERT_TRUE(sock.connectToHost("127.0.0.1", server.port(), 2000));
    // Four reads are queued before any byte arrives. The stream "ab\r", "\ncd\r\nxy", "zrest" must
    // be cut by these reads and not by the segments: two lines with their terminators, exactly
    // three bytes, then whatever is left.
    sock.readDataToData("\r\n", -1, 1);
    sock.readDataToData("\r\n", -1, 2);
    sock.readDataToLength(3, -1, 3);
    sock.readData(-1, 4);
    ASSERT_TRUE(server.waitPeer());
    server.send("ab\r");  // a terminator split across segments
    // The pause lets the first piece be read alone, so the search for the terminator has to resume
    // with a "\r" already held.
    test::spin(30);
    server.send("\ncd\r\nxy");  // two reads' worth merged in one segment
    test::spin(30);
    server.send("zrest");
    ASSERT_TRUE(test::waitUntil([&] { return rec.readCount() == 4; }));
    EXPECT_EQ(rec.reads(), (QList<QByteArray>{"ab\r\n", "cd\r\n", "xyz", "rest"}));
    EXPECT_EQ(rec.readTags(), (QList<long>{1, 2, 3, 4}));
    EXPECT_TRUE(sock.isConnected());
    EXPECT_EQ(sock.connectedHost(), "127.0.0.1");
    EXPECT_EQ(sock.connectedPort(), server.port());
}

TEST(AsyncSocket, BytesThatArriveWithNoReadPendingAreKept) {
    Server server;
    Recorder rec;
    AsyncSocket sock(&rec);
    ASSERT_TRUE(sock.connectToHost("127.0.0.1", server.port()));
    ASSERT_TRUE(server.waitPeer());
    // The client must be connected before the bytes go out, so that they reach a live socket with
    // an empty read queue.
    ASSERT_TRUE(test::waitUntil([&] { return rec.isConnected(); }));
    server.send("early line\r\nand more");
    test::spin(100);
    EXPECT_EQ(rec.readCount(), 0);
    // The first read takes the line with its terminator and leaves "and more" for the next, which
    // needs no further bytes from the server.
    sock.readDataToData("\r\n", -1, 7);
    sock.readData(-1, 8);
    ASSERT_TRUE(test::waitUntil([&] { return rec.readCount() == 2; }));
    EXPECT_EQ(rec.reads(), (QList<QByteArray>{"early line\r\n", "and more"}));
}

TEST(AsyncSocket, AReadTimeoutStartsWhenTheReadBecomesCurrent) {
    Server server;
    Recorder rec;
    AsyncSocket sock(&rec);
    ASSERT_TRUE(sock.connectToHost("127.0.0.1", server.port()));
    constexpr int kLimit = 300;
    sock.readDataToData("\n", -1, 1);      // waits as long as it takes
    sock.readDataToData("\n", kLimit, 2);  // its limit counts once the first read is done
    ASSERT_TRUE(server.waitPeer());
    // 400 ms pass against a limit of 300. Had the second read's clock started when it was queued,
    // the socket would have timed out here.
    test::spin(kLimit + 100);  // longer than the second read's limit: no time-out yet
    EXPECT_FALSE(rec.isDisconnected());
    server.send("one\n");
    ASSERT_TRUE(test::waitUntil([&] { return rec.readCount() == 1; }));
    server.send("two\n");  // well within the limit counted from the first read
    ASSERT_TRUE(test::waitUntil([&] { return rec.readCount() == 2; }));
    EXPECT_FALSE(rec.isDisconnected());

    // Nothing is sent for this read, and it is current at once, so its 100 ms run from now and
    // their end closes the connection.
    sock.readDataToData("\n", 100, 3);  // and a read that does time out
    ASSERT_TRUE(test::waitUntil([&] { return rec.isDisconnected(); }));
    ASSERT_TRUE(rec.error().has_value());
    EXPECT_EQ(rec.error()->kind, SocketErrorKind::ReadTimedOut);
}

TEST(AsyncSocket, WritesGoOutInOrderAndReportTheirTags) {
    Server server;
    Recorder rec;
    AsyncSocket sock(&rec);
    sock.writeData("first,", -1, 10);  // queued before the connection exists
    ASSERT_TRUE(sock.connectToHost("127.0.0.1", server.port()));
    sock.writeData("second,", -1, 20);
    sock.writeData("", -1, 30);
    sock.writeData(QByteArray(1 << 20, 'x'), -1, 40);
    // The event loop has not run since the first write was queued, so none has completed and all
    // four still count.
    EXPECT_EQ(sock.queuedWriteCount(), 4);
    ASSERT_TRUE(test::waitUntil([&] { return sock.queuedWriteCount() == 0; }));
    EXPECT_EQ(rec.writeTags(), (QList<long>{10, 20, 30, 40}));
    // 6 bytes of "first," and 7 of "second," make the 13, and the large block adds 1 MiB. Its size
    // makes it likely that the socket needs several rounds to send it.
    ASSERT_TRUE(test::waitUntil([&] { return server.received.size() == 13 + (1 << 20); }));
    EXPECT_TRUE(server.received.startsWith("first,second,x"));
}

TEST(AsyncSocket, DisconnectAfterWritingDeliversEverythingThenCloses) {
    Server server;
    Recorder rec;
    AsyncSocket sock(&rec);
    ASSERT_TRUE(sock.connectToHost("127.0.0.1", server.port()));
    ASSERT_TRUE(server.waitPeer());
    // Closing a TCP socket with unread input can send a reset, which may destroy data still on its
    // way to the peer. These bytes set up that situation, so the last line must survive it.
    server.send("unread bytes the client never reads");
    test::spin(50);
    // The recognisable line stands behind 256 KiB, so a close that comes too early would cut it
    // off.
    sock.writeData(QByteArray(256 * 1024, 'd') + "{\"disconnect\":1}\n", -1, 0);
    sock.disconnectAfterWriting();
    ASSERT_TRUE(test::waitUntil([&] { return rec.isDisconnected(); }));
    EXPECT_FALSE(rec.error().has_value());  // our own close
    ASSERT_TRUE(test::waitUntil(
        [&] { return server.peer && server.peer->state() != QAbstractSocket::ConnectedState; }));
    EXPECT_TRUE(server.received.endsWith("{\"disconnect\":1}\n"));
}

TEST(AsyncSocket, ErrorKindsByMeaning) {
    {  // refused: nothing listens there
        QTcpServer probe;
        // Listening and closing again yields a port number that was free a moment ago, so a
        // connection to it is refused.
        ASSERT_TRUE(probe.listen(QHostAddress("127.0.0.1"), 0));
        const quint16 port = probe.serverPort();
        probe.close();
        Recorder rec;
        AsyncSocket sock(&rec);
        // True means only that the attempt has begun; the refusal arrives later through the
        // delegate.
        ASSERT_TRUE(sock.connectToHost("127.0.0.1", port, 2000));
        ASSERT_TRUE(test::waitUntil([&] { return rec.isDisconnected(); }));
        EXPECT_EQ(rec.error()->kind, SocketErrorKind::Refused);
    }
    {  // closed by peer, after the bytes it sent have been read
        Server server;
        Recorder rec;
        AsyncSocket sock(&rec);
        ASSERT_TRUE(sock.connectToHost("127.0.0.1", server.port()));
        sock.readDataToData("\n", -1, 5);
        ASSERT_TRUE(server.waitPeer());
        server.send("last words\n");
        // The close follows right behind the line, so the client may find both at once. The
        // pending read has to be served before the disconnection is reported.
        server.peer->disconnectFromHost();
        ASSERT_TRUE(test::waitUntil([&] { return rec.isDisconnected(); }));
        EXPECT_EQ(rec.reads(), QList<QByteArray>{"last words\n"});
        EXPECT_EQ(rec.error()->kind, SocketErrorKind::ClosedByPeer);
        // By the time the delegate has heard of the end, the socket has also forgotten its host.
        EXPECT_FALSE(sock.isConnected());
        EXPECT_TRUE(sock.connectedHost().isEmpty());
    }
    {  // an attempt that cannot start
        Recorder rec;
        AsyncSocket sock(&rec);
        EXPECT_FALSE(sock.connectToHost("", 8121));
        Server server;
        ASSERT_TRUE(sock.connectToHost("127.0.0.1", server.port()));
        EXPECT_FALSE(sock.connectToHost("127.0.0.1", server.port()));  // already connecting
    }
}

TEST(AsyncSocket, ConnectTimeoutWhenTheListenerDropsSyns) {
    test::SilentListener listener;
    ASSERT_NE(listener.port(), 0);
    Recorder rec;
    AsyncSocket sock(&rec);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(sock.connectToHost("127.0.0.1", listener.port(), 300));
    ASSERT_TRUE(test::waitUntil([&] { return rec.isDisconnected(); }, 5000));
    EXPECT_EQ(rec.error()->kind, SocketErrorKind::TimedOut);
    // The bound lies 50 ms under the limit, as timers may fire slightly early. It still tells a
    // time-out from an immediate failure such as a refusal.
    EXPECT_GE(timer.elapsed(), 250);
}

TEST(AsyncSocketThreads, DeliversOnItsQueueAndAReplacedDelegateHearsNothing) {
    Server server;
    auto queue = std::make_shared<SerialQueue>("com.kavora.test.socket");
    Recorder first, second;
    AsyncSocket sock(&first, queue);
    ASSERT_TRUE(sock.connectToHost("127.0.0.1", server.port()));
    sock.readDataToData("\n", -1, 110);
    ASSERT_TRUE(server.waitPeer());
    server.send("hello\n");
    ASSERT_TRUE(test::waitUntil([&] { return first.readCount() == 1; }));
    // The recorder notes the thread on which it heard of the connection; it must be the queue's,
    // not the test's.
    EXPECT_EQ(first.connectThread(), queue->thread());

    // Swapped while no read is pending, so the next line belongs wholly to the second recorder and
    // the first stays at one read.
    sock.setDelegate(&second);
    sock.readDataToData("\n", -1, 0);
    server.send("again\n");
    ASSERT_TRUE(test::waitUntil([&] { return second.readCount() == 1; }));
    EXPECT_EQ(first.readCount(), 1);

    // With no delegate, both a completed read and the peer's close have nobody to go to, and the
    // recorder set before must hear of neither.
    sock.setDelegate(nullptr);
    sock.readDataToData("\n", -1, 0);
    server.send("nobody\n");
    server.peer->disconnectFromHost();
    // An absence cannot be waited for, so the test gives the events a fixed time to show up
    // wrongly.
    test::spin(200);
    EXPECT_EQ(second.readCount(), 1);
    EXPECT_FALSE(second.isDisconnected());
}

TEST(AsyncSocketThreads, SendsFromManyThreadsAllArrive) {
    Server server;
    auto queue = std::make_shared<SerialQueue>("q");
    Recorder rec;
    AsyncSocket sock(&rec, queue);
    ASSERT_TRUE(sock.connectToHost("127.0.0.1", server.port()));
    // Four threads with 50 writes of 10 bytes each make 2000 bytes. A write lost or damaged in the
    // shared queue would leave the total short.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                sock.writeData("0123456789", -1, 0);
        });
    for (auto& t : threads)
        t.join();
    // The main thread was blocked in the joins, so the server takes in the bytes only now, while
    // this wait runs the loop.
    ASSERT_TRUE(test::waitUntil([&] { return server.received.size() == 2000; }));
    EXPECT_EQ(sock.queuedWriteCount(), 0);
}

TEST(AsyncSocket, APeerThatClosesIsToldApartFromAConnectTimeout) {
    // The receiver closing (gracefully or with a reset) is not a time-out: the callers stop a
    // cast on one and retry on the other.
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        Server server;
        Recorder rec;
        AsyncSocket sock(&rec);
        ASSERT_TRUE(sock.connectToHost("127.0.0.1", server.port(), 2000));
        ASSERT_TRUE(server.waitPeer());
        ASSERT_TRUE(test::waitUntil([&] { return rec.isConnected(); }));
        if (reset) {
            // Lingering on with a time of zero makes close() send a reset instead of the orderly
            // end. It has to be set before the close below.
            const linger abortive{1, 0};
            ::setsockopt(static_cast<int>(server.peer->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                         &abortive, sizeof abortive);
        }
        server.peer->close();
        ASSERT_TRUE(test::waitUntil([&] { return rec.isDisconnected(); }));
        ASSERT_TRUE(rec.error().has_value());
        EXPECT_EQ(rec.error()->kind, SocketErrorKind::ClosedByPeer)
            << rec.error()->message.toStdString();
    }
}

TEST(AsyncSocket, ARetiredSocketSendsWhatWasQueuedThenClosesAndIsSilent) {
    Server server;
    Recorder rec;
    auto sock = std::make_shared<AsyncSocket>(&rec);
    ASSERT_TRUE(sock->connectToHost("127.0.0.1", server.port()));
    ASSERT_TRUE(test::waitUntil([&] { return rec.isConnected(); }));
    ASSERT_TRUE(server.waitPeer());
    // The connection is already in this list. Comparing with it at the end shows that nothing was
    // added, neither write tag 5, nor read tag 6, nor a disconnection.
    const QStringList before = rec.events();
    sock->writeData(QByteArray(512 * 1024, 'r') + "last\n", -1, 5);
    // This read is pending at the retirement, and the server does answer it; the answer must not
    // reach the recorder.
    sock->readData(-1, 6);
    // The test gives up its own reference in the next step, so only a weak one can show when the
    // socket is really gone without keeping it alive.
    std::weak_ptr<AsyncSocket> watch = sock;
    AsyncSocket::retire(std::move(sock), 10000);
    server.send("an answer nobody hears\n");
    ASSERT_TRUE(test::waitUntil([&] { return server.received.endsWith("last\n"); }));
    ASSERT_TRUE(test::waitUntil(
        [&] { return server.peer && server.peer->state() != QAbstractSocket::ConnectedState; }));
    // 524288 bytes of filler and the 5 of "last\n": nothing is missing and nothing was sent twice.
    EXPECT_EQ(server.received.size(), 512 * 1024 + 5);
    ASSERT_TRUE(test::waitUntil([&] { return watch.expired(); }));
    EXPECT_EQ(rec.events(), before);

    // One that never connected just ends.
    auto idle = std::make_shared<AsyncSocket>(&rec);
    // The watch is taken before the move, after which idle no longer points to the socket.
    watch = idle;
    AsyncSocket::retire(std::move(idle), 10000);
    ASSERT_TRUE(test::waitUntil([&] { return watch.expired(); }));

    // One let go of while it still connects (a session that ends as it starts) sends what was
    // queued once the connection is made, then closes, still silent. (On a queue, the
    // connection may be made before the retire: its delegate heard that, and nothing after.)
    for (bool onQueue : {false, true}) {
        SCOPED_TRACE(onQueue ? "on a queue" : "on the main thread");
        Server late;
        Recorder lateRec;
        // Without a queue the socket works on the main thread, where nothing can happen until the
        // test runs the loop again. On a queue, connecting goes on alongside these lines.
        auto connecting = std::make_shared<AsyncSocket>(
            &lateRec, onQueue ? std::make_shared<SerialQueue>("com.kavora.test.retire") : nullptr);
        ASSERT_TRUE(connecting->connectToHost("127.0.0.1", late.port()));
        // Both are queued while the connection is probably still being made, so the retired socket
        // has to keep them, in order, until it can send.
        connecting->writeData("hello\n", -1, 7);
        connecting->writeData("bye\n", -1, 8);
        watch = connecting;
        AsyncSocket::retire(std::move(connecting), 10000);
        // Read after the retirement, because on a queue the connection may be reported up to that
        // point; from here on the list must not grow.
        const QStringList atRetire = lateRec.events();
        if (!onQueue) {
            EXPECT_TRUE(atRetire.isEmpty());
        }
        ASSERT_TRUE(test::waitUntil([&] { return late.received == "hello\nbye\n"; }));
        ASSERT_TRUE(test::waitUntil(
            [&] { return late.peer && late.peer->state() != QAbstractSocket::ConnectedState; }));
        ASSERT_TRUE(test::waitUntil([&] { return watch.expired(); }));
        EXPECT_EQ(lateRec.events(), atRetire);
        // The recorder of the earlier two sockets must not hear anything from this one either.
        EXPECT_EQ(rec.events(), before);
    }
}

// The end of the process: the owners let go of connected sockets of both kinds (the main thread's
// and a queue's, whose last reference then goes on the queue itself), and the loop runs until
// every one has ended; the application object's clean-up cannot take those steps.
TEST(AsyncSocketThreads, EverySocketEndsWhileTheLoopRunsAtTheEnd) {
    Server server;
    Recorder onMain, onQueue;
    auto mainSocket = std::make_shared<AsyncSocket>(&onMain);
    auto queueSocket = std::make_shared<AsyncSocket>(
        &onQueue, std::make_shared<SerialQueue>("com.kavora.test.ending"));
    ASSERT_TRUE(mainSocket->connectToHost("127.0.0.1", server.port()));
    ASSERT_TRUE(queueSocket->connectToHost("127.0.0.1", server.port()));
    ASSERT_TRUE(test::waitUntil([&] { return onMain.isConnected() && onQueue.isConnected(); }));
    // The count covers the whole process, so sockets other than these two may be in it; hence at
    // least 2 and not exactly 2.
    EXPECT_GE(AsyncSocket::liveSocketCount(), 2);
    mainSocket->writeData("bye\n", -1, 0);
    // One socket still has bytes to send and the other has nothing queued; both ways of ending are
    // under way when the wait starts.
    AsyncSocket::retire(std::move(mainSocket), 2000);
    AsyncSocket::retire(std::move(queueSocket), 2000);
    EXPECT_TRUE(AsyncSocket::waitForAllToEnd(10000));
    EXPECT_EQ(AsyncSocket::liveSocketCount(), 0);
}

namespace {
// Holds its socket and lets go of it when the socket ends, on the socket's own queue.
struct DroppingDelegate : AsyncSocketDelegate {
    // The test fills in the socket on its own thread while the callback clears it on the queue's,
    // so both take this lock.
    std::mutex lock;
    std::shared_ptr<AsyncSocket> socket;
    void socketDidDisconnect(AsyncSocket*, const std::optional<SocketError>&) override {
        std::lock_guard g(lock);
        // This may be the last reference, in which case the socket is destroyed from within a call
        // that it made itself, on its own queue.
        socket.reset();
    }
};
}  // namespace

TEST(AsyncSocketThreads, ADelegateMayDropTheLastReferenceOnTheSocketsQueue) {
    Server server;
    DroppingDelegate delegate;
    auto queue = std::make_shared<SerialQueue>("com.kavora.test.drop");
    std::weak_ptr<SerialQueue> queueWatch = queue;
    std::weak_ptr<AsyncSocket> socketWatch;
    {
        // Held until connectToHost has returned, so a disconnection reported early waits here and
        // cannot clear the pointer while it is in use.
        std::lock_guard g(delegate.lock);
        // The queue is moved in, so the test keeps only a weak reference and the queue's lifetime
        // hangs on the socket.
        delegate.socket = std::make_shared<AsyncSocket>(&delegate, std::move(queue));
        socketWatch = delegate.socket;
        ASSERT_TRUE(delegate.socket->connectToHost("127.0.0.1", server.port()));
    }
    ASSERT_TRUE(server.waitPeer());
    server.peer->disconnectFromHost();
    // Once the socket has gone, its queue must follow. A thread cannot join itself, so the queue
    // cannot be fully ended from its own thread, where the last reference was dropped.
    ASSERT_TRUE(test::waitUntil([&] { return socketWatch.expired(); }));
    ASSERT_TRUE(
        test::waitUntil([&] { return queueWatch.expired(); }));  // ended from the main thread
}

TEST(AsyncSocket, DisconnectAfterReadingAndWritingWaitsForThePendingRead) {
    Server server;
    Recorder rec;
    AsyncSocket sock(&rec);
    ASSERT_TRUE(sock.connectToHost("127.0.0.1", server.port()));
    sock.writeData("bye\n", -1, 1);
    sock.readDataToData("\n", -1, 2);
    // Asked for before the connection is even made: the write and the read queued ahead of it must
    // both finish first.
    sock.disconnectAfterReadingAndWriting();
    ASSERT_TRUE(server.waitPeer());
    ASSERT_TRUE(test::waitUntil([&] { return server.received == "bye\n"; }));
    // The write is done by now, so only the read holds the connection open. These 100 ms would
    // show a close that waited for the write alone.
    test::spin(100);
    EXPECT_FALSE(rec.isDisconnected());  // the read is still waiting
    server.send("answer\n");
    ASSERT_TRUE(test::waitUntil([&] { return rec.isDisconnected(); }));
    EXPECT_EQ(rec.reads(), QList<QByteArray>{"answer\n"});
    EXPECT_FALSE(rec.error().has_value());
}

TEST(AsyncSocket, ConnectionsGoOutWithoutDelay) {
    Server server;
    Recorder rec;
    AsyncSocket sock(&rec);
    ASSERT_TRUE(sock.connectToHost("127.0.0.1", server.port()));
    // The descriptor is asked for only after this, since there is a connected socket to query only
    // then.
    ASSERT_TRUE(test::waitUntil([&] { return sock.isConnected(); }));
    int noDelay = 0;
    socklen_t length = sizeof noDelay;
    ASSERT_EQ(::getsockopt(static_cast<int>(sock.socketDescriptor()), IPPROTO_TCP, TCP_NODELAY,
                           &noDelay, &length),
              0);
    // No options were set, so this is the default: small writes are not held back to be merged
    // with later ones.
    EXPECT_NE(noDelay, 0);
}

TEST(AsyncSocket, OptionsTakeEffectOnceConnected) {
    struct Case {
        bool noDelay;
        int sendBufferBytes;
        // What getsockopt should report, kept apart from the request so that the kernel's view is
        // checked and not only the socket's own account.
        int kernelNoDelay;
    };
    const Case cases[] = {
        {true, 65536, 1}, {false, 0, 0},  // the system's send buffer, whatever its size
    };
    for (const Case& caseRow : cases) {
        struct {
            AsyncSocket::Options options;
            int kernelNoDelay;
        } c;
        c.options.noDelay = caseRow.noDelay;
        c.options.sendBufferBytes = caseRow.sendBufferBytes;
        c.kernelNoDelay = caseRow.kernelNoDelay;
        SCOPED_TRACE(c.options.sendBufferBytes);
        Server server;
        Recorder rec;
        AsyncSocket sock(&rec);
        // Set before connecting; the checks after the connection show that the options were
        // carried over to the system socket.
        sock.setOptions(c.options);
        EXPECT_EQ(sock.effectiveOptions().sendBufferBytes, 0);  // nothing connected yet
        ASSERT_TRUE(sock.connectToHost("127.0.0.1", server.port()));
        ASSERT_TRUE(test::waitUntil([&] { return rec.isConnected(); }));
        const int fd = static_cast<int>(sock.socketDescriptor());
        int noDelay = -1, sendBuffer = 0;
        socklen_t length = sizeof noDelay;
        ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
        // getsockopt writes the size it used back into length, so it is set afresh before each
        // call.
        length = sizeof sendBuffer;
        ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, &length), 0);
        EXPECT_EQ(noDelay != 0, c.kernelNoDelay != 0);
        // The system keeps twice what is asked for, its bookkeeping included.
        if (c.options.sendBufferBytes > 0) {
            // A request for 65536 therefore reads back as 131072.
            EXPECT_EQ(sendBuffer, 2 * c.options.sendBufferBytes);
        }
        EXPECT_EQ(sock.effectiveOptions().noDelay, c.options.noDelay);
        // The effective value is the one read back from the system, not the one asked for, so it
        // is also right when 0 left the size to the system.
        EXPECT_EQ(sock.effectiveOptions().sendBufferBytes, sendBuffer);
    }
}

TEST(AsyncSocket, UnreadBytesPastTheLimitAreDiscardedOrEndTheConnection) {
    struct Case {
        const char* what;
        AsyncSocket::Overflow overflow;
        bool staysConnected;
    };
    const Case cases[] = {
        {"the first bytes are kept, the rest discarded", AsyncSocket::Overflow::Discard, true},
        {"a protocol with no use for them ends the connection", AsyncSocket::Overflow::Close,
         false},
    };
    constexpr qsizetype kLimit = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Server server;
        Recorder rec;
        AsyncSocket sock(&rec);
        std::atomic<int> reports{0};
        AsyncSocket::Options options;
        options.unreadLimit = kLimit;
        options.overflow = c.overflow;
        // Reports the limit and the policy in force, and counts the calls, since the number of
        // calls is part of what is tested.
        options.onOverflow = [&](qsizetype limit, AsyncSocket::Overflow what) {
            EXPECT_EQ(limit, kLimit);
            EXPECT_EQ(what, c.overflow);
            ++reports;
        };
        sock.setOptions(options);
        ASSERT_TRUE(sock.connectToHost("127.0.0.1", server.port()));
        ASSERT_TRUE(server.waitPeer());
        ASSERT_TRUE(test::waitUntil([&] { return rec.isConnected(); }));
        QByteArray sent;
        // 40 pieces of 500 bytes are 20000, twenty times the limit, which is reached after the
        // second piece.
        for (int i = 0; i < 40; ++i) {  // many segments, no read pending
            // Each piece repeats its own letter, so the comparison below shows which bytes were
            // kept: 500 of a and 500 of b.
            const QByteArray piece(500, char('a' + i % 26));
            sent += piece;
            server.send(piece);
            test::spin(2);
        }
        ASSERT_TRUE(test::waitUntil([&] { return reports > 0; }));
        // Leaves time for a second report to turn up before the count is checked.
        test::spin(50);
        EXPECT_EQ(reports, 1);  // told once, however much more arrives
        if (c.staysConnected) {
            EXPECT_FALSE(rec.isDisconnected());
            sock.readData(-1, 1);
            ASSERT_TRUE(test::waitUntil([&] { return rec.readCount() == 1; }));
            // Exactly the first 1000 bytes: what came later was dropped and did not push out what
            // was already held.
            EXPECT_EQ(rec.reads().front(), sent.left(kLimit));
            // The read above emptied the buffer, so there is room again, and the new bytes follow
            // without any remains of the discarded ones.
            server.send("next");  // reading goes on after the overflow
            sock.readData(-1, 2);
            ASSERT_TRUE(test::waitUntil([&] { return rec.readCount() == 2; }));
            EXPECT_EQ(rec.reads().back(), "next");
        } else {
            ASSERT_TRUE(test::waitUntil([&] { return rec.isDisconnected(); }));
            ASSERT_TRUE(rec.error().has_value());
            // The socket ended the connection itself, so the kind is neither a close by the peer
            // nor a time-out.
            EXPECT_EQ(rec.error()->kind, SocketErrorKind::Other);
        }
    }
}

TEST(AsyncSocket, AReadToALengthMayHoldMoreThanTheUnreadLimit) {
    Server server;
    Recorder rec;
    AsyncSocket sock(&rec);
    AsyncSocket::Options options;
    options.unreadLimit = 100;
    // Were the limit applied to bytes that a pending read is waiting for, this policy would end
    // the connection after the first piece.
    options.overflow = AsyncSocket::Overflow::Close;
    sock.setOptions(options);
    ASSERT_TRUE(sock.connectToHost("127.0.0.1", server.port()));
    // Queued before the server sends, so the bytes count towards this read from the start; 5000 is
    // fifty times the limit.
    sock.readDataToLength(5000, -1, 1);
    ASSERT_TRUE(server.waitPeer());
    const QByteArray block(5000, 'x');
    // Seven pieces of 700 make 4900 and mid() cuts the eighth to the last 100, so the read has to
    // gather its bytes over many arrivals.
    for (int at = 0; at < block.size(); at += 700) {
        server.send(block.mid(at, 700));
        test::spin(2);
    }
    ASSERT_TRUE(test::waitUntil([&] { return rec.readCount() == 1; }));
    EXPECT_EQ(rec.reads().front(), block);
    EXPECT_FALSE(rec.isDisconnected());
}
