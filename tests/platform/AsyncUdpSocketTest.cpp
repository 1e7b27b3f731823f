/*
 * Sends real datagrams over loopback and checks what AsyncUdpSocket reports to a recording
 * delegate: contents, sender address, tags and order. Receivers bind to port 0 and are addressed
 * by the port they got, and they deliver only after beginReceiving. A socket without a queue works
 * on the test's thread, so its progress depends on the waits that run events; timing cases use
 * that to hold a datagram back in the system until they choose to go on.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QThread>
#include <QUdpSocket>
#include <mutex>

#include "platform/AsyncUdpSocket.h"
#include "platform/SerialQueue.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {
struct UdpRecorder : AsyncUdpSocketDelegate {
    // A socket with a queue calls the delegate from there while the test polls count(), so both
    // sides take this lock.
    std::mutex lock;
    QList<QByteArray> data;
    QStringList from;
    QList<long> sent;
    void udpSocketDidReceiveData(AsyncUdpSocket*, const QByteArray& d, const QString& host,
                                 quint16 port) override {
        std::lock_guard g(lock);
        data << d;
        // Kept as one "host:port" string per datagram, at the same index as its bytes in data.
        from << QString("%1:%2").arg(host).arg(port);
    }
    void udpSocketDidSendDataWithTag(AsyncUdpSocket*, long tag) override {
        std::lock_guard g(lock);
        sent << tag;
    }
    int count() {
        std::lock_guard g(lock);
        return data.size();
    }
};
}  // namespace

TEST(AsyncUdpSocket, SendsAndReceivesWithTheSendersIPv4Address) {
    UdpRecorder a, b;
    AsyncUdpSocket receiver(&a, std::make_shared<SerialQueue>("udp"));
    AsyncUdpSocket sender(&b);
    ASSERT_TRUE(receiver.bindToPort(0, {"127.0.0.1", false}));
    ASSERT_NE(receiver.localPort(), 0);
    receiver.beginReceiving();
    sender.sendData("one", "127.0.0.1", receiver.localPort(), -1, 5);
    sender.sendData("two", "127.0.0.1", receiver.localPort(), -1, 6);
    ASSERT_TRUE(test::waitUntil([&] { return a.count() == 2; }));
    EXPECT_EQ(a.data, (QList<QByteArray>{"one", "two"}));
    // The sender was never bound explicitly; sending gave it a port, which must match the one the
    // receiver saw.
    EXPECT_EQ(a.from[0], QString("127.0.0.1:%1").arg(sender.localPort()));  // no ::ffff: form
    EXPECT_EQ(b.sent, (QList<long>{5, 6}));
}

TEST(AsyncUdpSocket, APortIsSharedOnlyWhenEverySocketAsks) {
    UdpRecorder r;
    AsyncUdpSocket first(&r), second(&r), third(&r);
    ASSERT_TRUE(first.bindToPort(0, {"127.0.0.1", true}));
    EXPECT_TRUE(second.bindToPort(first.localPort(), {"127.0.0.1", true}));
    SocketError error;
    // The port is taken by two sharing sockets, and a third that does not offer to share is
    // refused with a message. The failed bind leaves it unbound, so it can still take a free port
    // next, and only then does another bind fail.
    EXPECT_FALSE(third.bindToPort(first.localPort(), {"127.0.0.1", false}, &error));
    EXPECT_FALSE(error.message.isEmpty());
    EXPECT_TRUE(third.bindToPort(0, {"127.0.0.1", false}));  // the ephemeral fallback
    EXPECT_FALSE(third.bindToPort(0));                       // already bound
}

TEST(AsyncUdpSocket, AReadThatTakesADatagramBeforeItsWakeUpLosesNoLaterOne) {
    UdpRecorder r;
    AsyncUdpSocket receiver(&r);
    ASSERT_TRUE(receiver.bindToPort(0, {"127.0.0.1", false}));
    QUdpSocket sender;
    int expected = 0;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        // The datagram waits on the socket when the event loop next looks, and so does the
        // start of receiving, which may take it before the socket's own wake-up is handled.
        ASSERT_EQ(sender.writeDatagram("x", QHostAddress::LocalHost, receiver.localPort()), 1);
        // Sleeps without running events, so the datagram is already in the system's buffer when
        // receiving starts.
        QThread::msleep(20);
        // From the second round on this is called while receiving is already on, which must
        // neither lose nor repeat a datagram.
        receiver.beginReceiving();
        ++expected;
        ASSERT_TRUE(test::waitUntil([&] { return r.count() == expected; }));
        // The next datagram is announced by the socket alone.
        ASSERT_EQ(sender.writeDatagram("y", QHostAddress::LocalHost, receiver.localPort()), 1);
        // Two datagrams a round, so the count has to reach exactly 20 after the tenth. If the
        // early read had swallowed a wake-up, this "y" would never be reported.
        ++expected;
        ASSERT_TRUE(test::waitUntil([&] { return r.count() == expected; }));
    }
}

TEST(AsyncUdpSocket, DatagramsThatArriveWhilePausedComeInOrderOnResuming) {
    UdpRecorder r;
    AsyncUdpSocket receiver(&r);  // on this thread: the pause is in force once events ran
    ASSERT_TRUE(receiver.bindToPort(0, {"127.0.0.1", false}));
    QUdpSocket sender;
    ASSERT_EQ(sender.writeDatagram("before", QHostAddress::LocalHost, receiver.localPort()), 6);
    receiver.beginReceiving();
    ASSERT_TRUE(test::waitUntil([&] { return r.count() == 1; }));
    receiver.pauseReceiving();
    // Lets the pause take hold before anything is sent; otherwise "one" could still be delivered.
    QCoreApplication::processEvents();
    for (const QByteArray d : {"one", "two", "three"})
        ASSERT_EQ(sender.writeDatagram(d, QHostAddress::LocalHost, receiver.localPort()), d.size());
    test::spin(200);
    // The three datagrams wait in the system's buffer meanwhile. Resuming brings the count from 1
    // to 4, with nothing lost.
    EXPECT_EQ(r.count(), 1);
    receiver.beginReceiving();
    ASSERT_TRUE(test::waitUntil([&] { return r.count() == 4; }));
    std::lock_guard g(r.lock);
    EXPECT_EQ(r.data, (QList<QByteArray>{"before", "one", "two", "three"}));
}
