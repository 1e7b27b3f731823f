#pragma once
// What the camera-bridge tests share: a recorder of status reports (made on the protocols'
// threads), a recorder of bridge-log lines, short timings, and a loopback port where nothing
// listens.
#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>

#include "byom/ByomStatus.h"
#include "byom/KVLog.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "fakereceiver/FakeTcpPort.h"
#include "rig/ProcessState.h"

namespace kavora::test {

class StatusRecorder {
public:
    static void callback(ByomStatus status, void* user) {
        auto* self = static_cast<StatusRecorder*>(user);
        std::lock_guard guard(self->lock_);
        self->reports_.push_back(status);
    }
    std::vector<ByomStatus> reports() const {
        std::lock_guard guard(lock_);
        return reports_;
    }
    std::size_t count() const { return reports().size(); }
    void clear() {
        std::lock_guard guard(lock_);
        reports_.clear();
    }

private:
    mutable std::mutex lock_;
    std::vector<ByomStatus> reports_;
};

// The bridge log's lines while it exists.
class BridgeLogLines {
public:
    BridgeLogLines() {
        byomLog().setLineObserver([this](const std::string& line) {
            std::lock_guard guard(lock_);
            lines_ << QString::fromStdString(line);
        });
    }
    ~BridgeLogLines() { byomLog().setLineObserver(nullptr); }
    QStringList lines() const {
        std::lock_guard guard(lock_);
        return lines_;
    }
    int count(const QString& text) const {
        int n = 0;
        for (const QString& line : lines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }

private:
    mutable std::mutex lock_;
    QStringList lines_;
};

// The process state of a new process, with the bridge's timings short enough for tests.
struct ShortByomTimings {
    ShortByomTimings() {
        Timings& t = Timings::current();
        t.byomConnectTimeout = 1000;
        t.byomIoTimeout = 150;
        t.byomHeartbeat = 40;
        t.byomNap = 5;
        t.byomAvailabilityCheck = 60;
    }
    FreshProcessState state;
};

// A loopback port that refuses connections (it was bound a moment ago and let go).
quint16 refusingPort();

// Listens on 127.0.0.1 at any port; false (with the reason in the test) on failure.
bool listenOnLoopback(fake::FakeTcpPort& port);

}  // namespace kavora::test
