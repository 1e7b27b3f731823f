#pragma once
// Shared set-up of the session tests: the process-wide state, sockets and tables reset around
// each test, the channel ports pointed at fake receivers on 127.0.0.1, and timings scaled down.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QList>
#include <utility>
#include <vector>

#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalSockets.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "fakereceiver/FakeTcpPort.h"
#include "platform/UserDefaults.h"
#include "rig/FakeReceivers.h"
#include "rig/ProcessState.h"
#include "session/DirectCastChannel.h"
#include "session/SessionControlChannel.h"
#include "support/TestUtil.h"

namespace kavora::test {

// Heartbeat timers that never fire on their own: the tests tick by hand.
inline constexpr std::int64_t kManualTicks = 3600 * 1000;

struct SessionFixture : ::testing::Test, private FreshProcessState {
    void SetUp() override { UserDefaults::standard().removeObjectForKey(kKavoraMacClientName); }
    // The fake receivers whose connections must be closed before a test ends.
    std::vector<const fake::FakeTcpPort*> receivers;
    void TearDown() override { endSenderSockets(receivers); }
};

// Records what the session-control channel hands up, on the main thread.
struct RecordingSessionOperator : SessionControlOperator {
    void sessionControlDidReceive(SessionMessageKind kind, const QJsonObject& message) override {
        messages.append({kind, message});
    }
    void sessionControlDidReconnect() override { ++reconnects; }
    void sessionControlDidGiveUp() override { ++giveUps; }

    QList<std::pair<SessionMessageKind, QJsonObject>> messages;
    int reconnects = 0;
    int giveUps = 0;
};

struct RecordingDirectCastOperator : DirectCastOperator {
    void directCastDidReceiveCommand(std::int64_t command) override { commands << command; }
    QList<std::int64_t> commands;
};

}  // namespace kavora::test
