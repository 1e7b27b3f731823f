// Discovery end to end on loopback: the real DevicesManager against the fake receiver on
// 127.0.0.2, with ephemeral ports and scaled timings.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <mutex>

#include "core/KavoraGlobal.h"
#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "discovery/DevicesManager.h"
#include "discovery/DiscoveredDeviceList.h"
#include "fakereceiver/FakeDiscoveryResponder.h"
#include "platform/UserDefaults.h"
#include "support/TestUtil.h"

using namespace kavora;
using fake::FakeDiscoveryResponder;

namespace {

// Points the process-wide ports and timings at a fake receiver on loopback. Managers are created
// in the test bodies, after SetUp has put these values in place.
struct LoopbackDiscovery : ::testing::Test {
    void SetUp() override {
        KavoraGlobal::resetForTesting();
        NetworkPorts::reset();
        Timings::reset();
        QString error;
        // Port 0 lets the system pick a free port, so the real number is known only after this
        // call and is copied into the settings next. A failure here keeps the test body from
        // running.
        ASSERT_TRUE(receiver.listen("127.0.0.2", 0, &error)) << error.toStdString();
        NetworkPorts::current().discovery = receiver.port();
        NetworkPorts::current().discoveryBind = 0;
        NetworkPorts::current().discoveryDestination = "127.0.0.2";
        Timings::current().discoveryInterval = 100;
        // Three sends fit into one ageing period, so a single late answer does not cost the
        // receiver its entry.
        Timings::current().discoveredAgeing = 300;
    }
    void TearDown() override {
        NetworkPorts::reset();
        Timings::reset();
        KavoraGlobal::resetForTesting();
    }
    FakeDiscoveryResponder receiver;
};

// Collects the devices one search reports. The callback holds a pointer to this object, so it must
// stay in place while answers can still be delivered.
struct Found {
    std::vector<DevicePtr> devices;
    DevicesManager::DeviceCallback callback() {
        return [this](DevicePtr d) { devices.push_back(std::move(d)); };
    }
};

struct ListScreens : DiscoveredDeviceListScreens {
    int emptyPasses = 0;
    void reloadDeviceTable() override {}
    void judgeDeviceListIsEmpty() override {}
    // Reporting a network makes an emptied list take the branch that calls
    // showSearchScreenWithNetwork and restarts the search.
    bool isConnectWIFI() override { return true; }
    void showSearchScreenWithNetwork() override { ++emptyPasses; }
    void showSearchScreenWithoutNetwork() override {}
    void connectCheck(const DevicePtr&) override {}
};

// Sends one datagram to a manager on this machine. Binding to the given loopback address makes it
// the sender the manager sees, and so the host address of the device it reports. A failed bind
// ends only this helper, not the calling test.
void sendFrom(const QString& address, const QByteArray& payload, quint16 port) {
    QUdpSocket socket;
    ASSERT_TRUE(socket.bind(QHostAddress(address), 0));
    socket.writeDatagram(payload, QHostAddress::LocalHost, port);
}

}  // namespace

TEST_F(LoopbackDiscovery, FindsTheFakeReceiverAndLosesItWithinTwoAgeingPasses) {
    FakeDiscoveryResponder::Script script;
    script.name = "Meeting Room";
    receiver.setScript(script);
    test::TempDir dir;
    UserDefaults defaults(dir.file("defaults.ini"));
    ListScreens screens;
    DevicesManager manager(true);
    DiscoveredDeviceList list(&screens, manager, defaults);
    int passes = 0;
    // Counts ageing passes by the list's own timer, so the limits below are in passes and do not
    // depend on the speed of the machine.
    QObject::connect(&list.updateDeviceListTimer(), &QTimer::timeout, [&] { ++passes; });

    list.startSearchDevices();
    ASSERT_TRUE(test::waitUntil([&] { return list.deviceListArray().size() == 1; }, 10000));
    EXPECT_EQ(list.deviceListArray()[0], (DeviceInformation{"127.0.0.2", "Meeting Room"}));
    const DevicePtr found = list.deviceForRow(0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->mPort(), 8121);
    EXPECT_EQ(found->mServer_features(), 0x340);
    EXPECT_EQ(found->mFps(), 30);
    // The request came from the manager's own port, and was answered there.
    ASSERT_FALSE(receiver.requests().isEmpty());
    EXPECT_EQ(receiver.requests().back().fromPort, manager.localPort());

    // It stays while it answers, over several passes.
    ASSERT_TRUE(test::waitUntil([&] { return passes >= 3; }, 10000));
    EXPECT_EQ(list.device_list().size(), 1u);

    receiver.setSilent(true);
    test::spin(20);  // answers already under way still arrive
    const int silentFrom = passes;
    ASSERT_TRUE(test::waitUntil([&] { return list.device_list().empty(); }, 10000));
    // The first pass may still find an answer from its own period and keep the receiver; the next
    // one finds none and drops it.
    EXPECT_LE(passes - silentFrom, 2);
    EXPECT_TRUE(list.deviceListArray().isEmpty());
    EXPECT_EQ(list.deviceForRow(0), nullptr);
    EXPECT_EQ(screens.emptyPasses, 1);
    EXPECT_TRUE(manager.isSearching());  // restarted, since there is a network

    // Back on the air: found again.
    receiver.setSilent(false);
    EXPECT_TRUE(test::waitUntil([&] { return list.deviceListArray().size() == 1; }, 10000));
}

TEST_F(LoopbackDiscovery, StartingAgainReplacesTheChainOfSends) {
    Timings::current().discoveryInterval = 200;
    DevicesManager manager(false);
    Found first, second;
    QElapsedTimer elapsed;
    elapsed.start();
    manager.StartSearch(first.callback());
    for (int i = 0; i < 4; ++i)
        manager.StartSearch(second.callback());
    // Five of the seven requests belong to the starts, so at least two must come from the chain
    // that goes on.
    ASSERT_TRUE(test::waitUntil([&] { return receiver.requests().size() >= 7; }, 10000));
    test::spin(600);
    const qint64 ms = elapsed.elapsed();
    // Five sends at the starts, then one chain: never more than one send per interval.
    EXPECT_LE(receiver.requests().size(), 5 + ms / 200 + 1);
    // Answers go to the last callback only.
    EXPECT_TRUE(first.devices.empty());
    EXPECT_FALSE(second.devices.empty());
}

TEST_F(LoopbackDiscovery, StopEndsTheSendsButAnswersStillArrive) {
    DevicesManager manager(false);
    Found found;
    manager.StartSearch(found.callback());
    ASSERT_TRUE(test::waitUntil([&] { return found.devices.size() >= 2; }, 10000));
    // Stopping ends the requests only: the socket stays open and the callback stays set, which the
    // late answer below relies on.
    manager.StopSearch();
    EXPECT_FALSE(manager.isSearching());
    test::spin(50);  // a send queued before the stop may still leave
    const auto sent = receiver.requests().size();
    test::spin(400);  // four intervals
    EXPECT_EQ(receiver.requests().size(), sent);

    const auto before = found.devices.size();
    // An address and name that the fake receiver does not use tell this answer apart from its
    // earlier ones.
    sendFrom("127.0.0.3", "PelkoBox516Pro:Late:8121", manager.localPort());
    ASSERT_TRUE(test::waitUntil([&] { return found.devices.size() > before; }, 10000));
    EXPECT_EQ(found.devices.back()->mDevicename(), "Late");
    EXPECT_EQ(found.devices.back()->mHostIp(), "127.0.0.3");
}

TEST_F(LoopbackDiscovery, DatagramsThatAreNoAnswerAreDropped) {
    // With no requests going out the fake receiver stays quiet, so the datagrams sent below are
    // the only input.
    NetworkPorts::current().discoveryDestination.clear();  // send nothing
    DevicesManager manager(false);
    Found found;
    manager.StartSearch(found.callback());
    // The four bad datagrams have, in turn, no separators, a wrong first field, no port field, and
    // a name that is not UTF-8, where the byte 0xff cannot occur. The good one goes last, so its
    // arrival shows that the manager got past the others.
    sendFrom("127.0.0.3", "garbage", manager.localPort());
    sendFrom("127.0.0.3", "Other:Room:8121", manager.localPort());
    sendFrom("127.0.0.3", "PelkoBox516Pro:Room", manager.localPort());
    sendFrom("127.0.0.3", "PelkoBox516Pro:\xff:8121", manager.localPort());
    sendFrom("127.0.0.3", "PelkoBox516Pro:Valid:8121", manager.localPort());
    ASSERT_TRUE(test::waitUntil([&] { return !found.devices.empty(); }, 10000));
    test::spin(50);
    ASSERT_EQ(found.devices.size(), 1u);
    EXPECT_EQ(found.devices[0]->mDevicename(), "Valid");
}

TEST_F(LoopbackDiscovery, ASecondManagerNeverTakesTheFirstOnesAnswers) {
    // Port 0 asks for any free port; the number received is then requested again for the second
    // manager to force the conflict.
    DevicesManager processWide(true, 0);
    const quint16 port = processWide.localPort();
    ASSERT_NE(port, 0);
    // The history screen's manager asks for the same port: it is held, so it takes another.
    DevicesManager history(false, port);
    EXPECT_NE(history.localPort(), 0);
    EXPECT_NE(history.localPort(), port);

    Found wide, own;
    processWide.StartSearch(wide.callback());
    history.StartSearch(own.callback());
    ASSERT_TRUE(test::waitUntil([&] { return wide.devices.size() >= 3 && own.devices.size() >= 3; },
                                10000));
    QSet<quint16> fromPorts;
    for (const auto& request : receiver.requests())
        fromPorts.insert(request.fromPort);
    // Equality shows both that each manager sent from its own port and that no request came from a
    // third one.
    EXPECT_EQ(fromPorts, (QSet<quint16>{port, history.localPort()}));
}

TEST_F(LoopbackDiscovery, ARefusedSendIsLoggedAndTheChainGoesOn) {
    // The setting takes several destinations separated by commas. The first cannot be sent to, the
    // second is the fake receiver.
    NetworkPorts::current().discoveryDestination = "not-an-address, 127.0.0.2";
    std::mutex lock;
    int failures = 0;
    log::setCaptureHook([&](int flag, const std::string& message) {
        std::lock_guard guard(lock);
        // The line as written: its own line end is the log's.
        if (flag == 0 && message == "send search device cmd failed ") ++failures;
    });
    DevicesManager manager(false);
    Found found;
    manager.StartSearch(found.callback());
    const bool sentTwice = test::waitUntil(
        [&] {
            std::lock_guard guard(lock);
            // Two failures together with two requests show that the bad destination stops neither
            // the other one in the same round nor the next round.
            return failures >= 2 && receiver.requests().size() >= 2;
        },
        10000);
    // The hook refers to local variables, so it must be removed before they go away. That is why
    // the result of the wait is stored and checked only afterwards: a failing assertion above
    // would return with the hook still set.
    log::setCaptureHook(nullptr);
    EXPECT_TRUE(sentTwice);
    EXPECT_FALSE(found.devices.empty());
}
