#pragma once
// An address where a TCP connect hangs: a listener that never accepts, whose backlog is filled
// at once, so that the system drops every further SYN and a connect ends in its own time-out.
#include <QString>
#include <vector>

namespace kavora::fake {

class FakeHangingListener {
public:
    FakeHangingListener() = default;
    ~FakeHangingListener();
    FakeHangingListener(const FakeHangingListener&) = delete;
    FakeHangingListener& operator=(const FakeHangingListener&) = delete;

    // Listens on the loopback address and port (0: an ephemeral one) and fills the backlog.
    bool listen(const QString& address, quint16 port, QString* error = nullptr);
    quint16 port() const { return port_; }

private:
    int listener_ = -1;
    std::vector<int> fillers_;
    quint16 port_ = 0;
};

}  // namespace kavora::fake
