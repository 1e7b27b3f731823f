#include <gtest/gtest.h>

#include <mutex>

#include "platform/AsyncUdpSocket.h"
#include "platform/SerialQueue.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {
struct UdpRecorder : AsyncUdpSocketDelegate {
    std::mutex lock;
    QList<QByteArray> data;
    QStringList from;
    QList<long> sent;
    void udpSocketDidReceiveData(AsyncUdpSocket*, const QByteArray& d, const QString& host,
                                 quint16 port) override {
        std::lock_guard g(lock);
        data << d;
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
    EXPECT_EQ(a.from[0], QString("127.0.0.1:%1").arg(sender.localPort()));  // no ::ffff: form
    EXPECT_EQ(b.sent, (QList<long>{5, 6}));
}

TEST(AsyncUdpSocket, APortIsSharedOnlyWhenEverySocketAsks) {
    UdpRecorder r;
    AsyncUdpSocket first(&r), second(&r), third(&r);
    ASSERT_TRUE(first.bindToPort(0, {"127.0.0.1", true}));
    EXPECT_TRUE(second.bindToPort(first.localPort(), {"127.0.0.1", true}));
    SocketError error;
    EXPECT_FALSE(third.bindToPort(first.localPort(), {"127.0.0.1", false}, &error));
    EXPECT_FALSE(error.message.isEmpty());
    EXPECT_TRUE(third.bindToPort(0, {"127.0.0.1", false}));  // the ephemeral fallback
    EXPECT_FALSE(third.bindToPort(0));                       // already bound
}
