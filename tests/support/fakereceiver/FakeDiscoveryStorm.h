#pragma once
// A hostile crowd on the discovery port: answers from many loopback addresses (127.0.a.b, each
// its own receiver with its own name), sent from a thread of its own as fast as the system takes
// them, for a number of rounds over every address. Only loopback addresses are used: one socket
// names each datagram's source address (IP_PKTINFO).
#include <QString>
#include <atomic>
#include <cstdint>
#include <thread>

namespace kavora::fake {

class FakeDiscoveryStorm {
public:
    // to: the sender's discovery port on 127.0.0.1.
    FakeDiscoveryStorm(quint16 to, int addresses, int rounds);
    ~FakeDiscoveryStorm();  // stops and waits for the thread
    FakeDiscoveryStorm(const FakeDiscoveryStorm&) = delete;
    FakeDiscoveryStorm& operator=(const FakeDiscoveryStorm&) = delete;

    // The source address of answer i: 127.0.(1 + i / 250).(1 + i % 250).
    static QString addressOf(int i);
    static QString nameOf(int i) { return QStringLiteral("Storm %1").arg(i); }

    void start();
    bool finished() const { return finished_; }
    std::int64_t sent() const { return sent_; }

private:
    void run();

    quint16 to_;
    int addresses_, rounds_;
    std::atomic<bool> stop_{false}, finished_{false};
    std::atomic<std::int64_t> sent_{0};
    std::thread thread_;
};

}  // namespace kavora::fake
