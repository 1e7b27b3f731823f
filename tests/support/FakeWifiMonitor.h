#pragma once
// A Wi-Fi monitor that reports what the test says (for WifiClient::setMonitor).
#include "platform/WifiMonitor.h"

namespace kavora::test {

class FakeWifiMonitor final : public WifiMonitor {
public:
    WifiStatus status() const override { return status_; }
    void set(WifiStatus status) {
        status_ = std::move(status);
        emit statusChanged();
    }

private:
    WifiStatus status_;
};

}  // namespace kavora::test
