/*
 * Checks how the NetworkManager monitor turns the active connections into a WifiStatus, both as a
 * single reading and while they change. A fake manager and the monitor meet on a private bus, so
 * the machine's own network has no part in the results. The tests set connections on the fake,
 * then compare status() and count the statusChanged signals. Changes travel over D-Bus and arrive
 * later, so a test waits for the new status before it checks the count. The last test does without
 * the bus and gives the monitor a connection that never opened.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/WifiMonitor.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/FakeNetworkManager.h"
#include "support/PrivateDBus.h"
#include "support/TestUtil.h"

using namespace kavora;
using kavora::test::FakeNetworkManager;

namespace {

constexpr int kCallTimeoutMs = 5000;

class NetworkManagerWifiMonitorTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without a bus.
    void SetUp() override { ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start"; }
    std::unique_ptr<WifiMonitor> makeMonitor() {
        return makeNetworkManagerWifiMonitor(bus.connect(), kCallTimeoutMs);
    }
    // The fakes and monitors are locals of the test bodies, so the bus outlives them.
    test::PrivateDBus bus;
};

}  // namespace

TEST_F(NetworkManagerWifiMonitorTest, StatusFromTheActiveConnections) {
    FakeNetworkManager nm(bus.address());
    ASSERT_TRUE(nm.isServing());
    auto eth = FakeNetworkManager::wired("Wired connection 1", "eth0");
    auto lo = FakeNetworkManager::Connection{"lo", "loopback", "lo", {}, 2};
    auto activating = FakeNetworkManager::wifi("Cafe", "Cafe", "wlan0");
    // In NetworkManager's numbering 1 is activating and 2 is activated: this connection is listed
    // but not yet up.
    activating.state = 1;
    struct Case {
        const char* what;
        QList<FakeNetworkManager::Connection> connections;
        WifiStatus status;
    };
    // Wi-Fi wins even when a wired connection is listed first, and loopback is passed over for the
    // wired one. A hidden network counts as active although its SSID is empty.
    const Case cases[] = {
        {"Wi-Fi",
         {FakeNetworkManager::wifi("Home", "HomeNet-5G", "wlp2s0")},
         {true, true, "HomeNet-5G", "Home", "wlp2s0"}},
        {"Wi-Fi beside a primary wired connection",
         {eth, FakeNetworkManager::wifi("Home", "HomeNet", "wlan0")},
         {true, true, "HomeNet", "Home", "wlan0"}},
        {"a name that is not ASCII",
         {FakeNetworkManager::wifi("Cafe", "Caf\xc3\xa9", "wlan0")},
         {true, true, QString::fromUtf8("Caf\u00e9"), "Cafe", "wlan0"}},
        {"a hidden network",
         {FakeNetworkManager::wifi("Hidden", "", "wlan0")},
         {true, true, "", "Hidden", "wlan0"}},
        {"wired only", {lo, eth}, {true, false, "", "Wired connection 1", "eth0"}},
        {"Wi-Fi still activating", {activating}, {true, false, "", "", ""}},
        {"nothing active", {}, {true, false, "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nm.setActiveConnections(c.connections);
        // Each case gets a new monitor and reads it without waiting, so the first status must
        // already be complete.
        EXPECT_EQ(makeMonitor()->status(), c.status);
    }
}

TEST_F(NetworkManagerWifiMonitorTest, FollowsChanges) {
    FakeNetworkManager nm(bus.address());
    ASSERT_TRUE(nm.isServing());
    nm.setActiveConnections({FakeNetworkManager::wired("Wired connection 1", "eth0")});
    auto monitor = makeMonitor();
    QSignalSpy changed(monitor.get(), &WifiMonitor::statusChanged);
    EXPECT_FALSE(monitor->status().wifiActive);

    nm.setActiveConnections({FakeNetworkManager::wifi("Office", "Office", "wlan0")});
    ASSERT_TRUE(test::waitUntil([&] { return monitor->status().wifiActive; }));
    EXPECT_EQ(monitor->status().ssid, "Office");
    // One change of connection gives exactly one signal, with no half-read status announced on the
    // way.
    EXPECT_EQ(changed.count(), 1);

    nm.setSsid(0, "Office-Guest");
    ASSERT_TRUE(test::waitUntil([&] { return monitor->status().ssid == "Office-Guest"; }));
    EXPECT_EQ(changed.count(), 2);

    // Signal strength reports are frequent and change nothing: no re-reading for them.
    test::spin(100);
    // The pause above lets any reading still due from the new SSID finish, so that it is not
    // counted against the strength reports.
    const int reads = nm.readCount();
    for (int i = 0; i < 5; ++i)
        nm.announceStrength(0);
    test::spin(300);
    EXPECT_EQ(nm.readCount(), reads);
    EXPECT_EQ(changed.count(), 2);

    nm.setActiveConnections({});
    ASSERT_TRUE(test::waitUntil([&] { return !monitor->status().wifiActive; }));
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(NetworkManagerWifiMonitorTest, WithoutNetworkManagerAndWhenItComesAndGoes) {
    auto monitor = makeMonitor();
    QSignalSpy changed(monitor.get(), &WifiMonitor::statusChanged);
    EXPECT_EQ(monitor->status(), WifiStatus{});

    {
        // The fake lives only in this block, while the monitor was there before it and stays after
        // it.
        FakeNetworkManager nm(bus.address());
        nm.setActiveConnections({FakeNetworkManager::wifi("Home", "HomeNet", "wlan0")});
        ASSERT_TRUE(nm.isServing());
        ASSERT_TRUE(test::waitUntil([&] { return monitor->status().wifiActive; }));
        EXPECT_TRUE(monitor->status().managerPresent);
    }
    ASSERT_TRUE(test::waitUntil([&] { return !monitor->status().managerPresent; }));
    EXPECT_EQ(monitor->status(), WifiStatus{});
    // One signal for the manager's arrival and one for its departure.
    EXPECT_EQ(changed.count(), 2);
}

TEST(NetworkManagerWifiMonitor, NoBusAtAll) {
    const QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "no-bus");
    ASSERT_FALSE(none.isConnected());
    auto monitor = makeNetworkManagerWifiMonitor(none, kCallTimeoutMs);
    EXPECT_EQ(monitor->status(), WifiStatus{});
    QDBusConnection::disconnectFromBus("no-bus");
}
