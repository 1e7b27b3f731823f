#pragma once
// An AsyncUdpSocketDelegate for tests: keeps every datagram, readable from the test's thread
// while the socket delivers on its own.
#include <QByteArray>
#include <mutex>
#include <vector>

#include "platform/AsyncUdpSocket.h"

namespace kavora::test {

class DatagramRecorder : public AsyncUdpSocketDelegate {
public:
    void udpSocketDidReceiveData(AsyncUdpSocket*, const QByteArray& data, const QString&,
                                 quint16) override {
        std::lock_guard guard(lock_);
        received_.push_back(data);
    }
    std::vector<QByteArray> all() const {
        std::lock_guard guard(lock_);
        return received_;
    }
    std::size_t count() const { return all().size(); }

private:
    mutable std::mutex lock_;
    std::vector<QByteArray> received_;
};

}  // namespace kavora::test
