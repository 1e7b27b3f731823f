/*
 * Whether the machine is on a network, and under what name, is tested first as a pure rule over a
 * Wi-Fi status and an own address, then through the shared WifiClient. There the status comes from
 * a fake NetworkManager on a private D-Bus or from a fake monitor, and the addresses from a fake
 * host whose changes are followed by install(). Changes are observed as signals that carry an
 * interface name. The client, the current timings and the installed host are global, so the
 * fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/Timings.h"
#include "core/WifiClient.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/FakeHostEnvironment.h"
#include "support/FakeNetworkManager.h"
#include "support/FakeWifiMonitor.h"
#include "support/PrivateDBus.h"
#include "support/TestUtil.h"

using namespace kavora;
using kavora::test::FakeNetworkManager;

namespace {

using test::FakeWifiMonitor;

class WifiClientTest : public ::testing::Test {
protected:
    // The re-check drops from its default 3000 ms to 20 so that tests waiting for it end quickly.
    // Loopback is there from the start because it must never count as a network.
    void SetUp() override {
        Timings::current().networkRecheck = 20;
        host.addInterface("lo", {"127.0.0.1"}, true, true);
    }
    // The client is shared and outlives the test, so monitoring is stopped before its monitor is
    // taken away. The real host environment returns while the fake one still exists, as the
    // fixture's members are destroyed only after TearDown.
    void TearDown() override {
        WifiClient::sharedWiFiClient().stopMonitoringEvent();
        WifiClient::sharedWiFiClient().setMonitor(nullptr);
        test::restoreHostEnvironment();
        Timings::reset();
    }
    // Ownership goes to the client; the returned pointer is for driving the fake and may be used
    // only while the client still holds that monitor.
    FakeWifiMonitor* useFakeMonitor() {
        auto monitor = std::make_unique<FakeWifiMonitor>();
        // Taken before the move, which leaves the unique_ptr empty.
        FakeWifiMonitor* raw = monitor.get();
        WifiClient::sharedWiFiClient().setMonitor(std::move(monitor));
        return raw;
    }
    test::FakeHostEnvironment host;
};

}  // namespace

TEST(WifiClientRule, OnANetworkAndItsName) {
    const OwnInterface eth{"eth0", "192.168.1.5"};
    const OwnInterface wlan{"wlan0", "10.0.0.9"};
    struct Case {
        const char* what;
        WifiStatus wifi;
        std::optional<OwnInterface> own;
        NetworkState state;
    };
    // The name is the SSID, else the connection's name, else the own interface: with SSID "" and
    // connection "Home" it is "Home". Wi-Fi counts as a network even before it has an address, but
    // a wired connection without one does not, and its name is then dropped too. The interface is
    // the manager's if it gives one, else that of the own address.
    const Case cases[] = {
        {"Wi-Fi: its SSID",
         {true, true, "HomeNet", "Home", "wlan0"},
         wlan,
         {true, "HomeNet", "wlan0"}},
        {"Wi-Fi before it has an address",
         {true, true, "HomeNet", "Home", "wlan0"},
         std::nullopt,
         {true, "HomeNet", "wlan0"}},
        {"hidden Wi-Fi: the connection's name",
         {true, true, "", "Home", "wlan0"},
         wlan,
         {true, "Home", "wlan0"}},
        {"wired: the connection's name",
         {true, false, "", "Wired connection 1", "eth0"},
         eth,
         {true, "Wired connection 1", "eth0"}},
        {"an address that the manager does not know: the interface",
         {true, false, "", "", ""},
         eth,
         {true, "eth0", "eth0"}},
        {"Wi-Fi that names nothing: the own interface",
         {true, true, "", "", ""},
         wlan,
         {true, "wlan0", "wlan0"}},
        {"no manager: the address decides", {}, eth, {true, "eth0", "eth0"}},
        {"no manager, no address", {}, std::nullopt, {false, "", ""}},
        {"a wired connection without an address",
         {true, false, "", "Wired connection 1", "eth0"},
         std::nullopt,
         {false, "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(evaluateNetwork(c.wifi, c.own), c.state);
    }
}

TEST_F(WifiClientTest, FromAFakeNetworkManagerOnAPrivateBus) {
    test::PrivateDBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    FakeNetworkManager nm(bus.address());
    ASSERT_TRUE(nm.isServing());
    // Already active when the monitor is made, so the first queries must find it without any
    // change being reported.
    nm.setActiveConnections({FakeNetworkManager::wifi("Home", "HomeNet", "wlan0")});
    host.addInterface("wlan0", {"10.0.0.9"});
    host.install();
    WifiClient::sharedWiFiClient().setMonitor(makeNetworkManagerWifiMonitor(bus.connect(), 5000));

    // Asked before startMonitoringEvent: queries work without monitoring, which only adds the
    // signals.
    EXPECT_TRUE(KavoraGlobal::isConnectWIFI());
    EXPECT_EQ(KavoraGlobal::getCurrentSSID(), "HomeNet");

    // Attached before monitoring starts, so that no signal can be missed.
    QSignalSpy changed(&WifiClient::sharedWiFiClient(),
                       &WifiClient::ssidDidChangeForWiFiInterfaceWithName);
    WifiClient::sharedWiFiClient().startMonitoringEvent();
    nm.setActiveConnections({FakeNetworkManager::wifi("Office", "Office-5G", "wlan0")});
    // The change travels over the bus, so it has to be waited for.
    ASSERT_TRUE(test::waitUntil([&] { return changed.count() == 1; }));
    // The signal carries the interface, not the SSID: it stays wlan0 although the network changed
    // from HomeNet to Office-5G.
    EXPECT_EQ(changed.first().first().toString(), "wlan0");
    EXPECT_EQ(KavoraGlobal::getCurrentSSID(), "Office-5G");

    // Wi-Fi gone and no address left: off the network.
    test::FakeHostEnvironment offline;
    offline.addInterface("lo", {"127.0.0.1"}, true, true);
    offline.install();
    nm.setActiveConnections({});
    ASSERT_TRUE(test::waitUntil([&] { return changed.count() == 2; }));
    // The new state has no interface, so the signal names the one that was lost.
    EXPECT_EQ(changed.last().first().toString(), "wlan0");
    EXPECT_FALSE(KavoraGlobal::isConnectWIFI());
    EXPECT_EQ(KavoraGlobal::getCurrentSSID(), "");
}

TEST_F(WifiClientTest, WithoutNetworkManagerTheAddressDecides) {
    test::PrivateDBus bus;  // a bus on which NetworkManager is missing
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    WifiClient::sharedWiFiClient().setMonitor(makeNetworkManagerWifiMonitor(bus.connect(), 5000));

    host.addInterface("docker0", {"172.17.0.1"});
    host.install();
    EXPECT_FALSE(KavoraGlobal::isConnectWIFI());  // a container bridge is no network
    EXPECT_EQ(KavoraGlobal::getCurrentSSID(), "");

    // docker0 stays in the list, so this also shows that a bridge listed first does not hide the
    // real interface. Monitoring is never started here; each query sees the newly installed
    // addresses.
    host.addInterface("enp3s0", {"192.168.1.5"});
    host.install();
    EXPECT_TRUE(KavoraGlobal::isConnectWIFI());
    EXPECT_EQ(KavoraGlobal::getCurrentSSID(), "enp3s0");
}

TEST_F(WifiClientTest, AddressChangesAreToldWhileMonitoring) {
    FakeWifiMonitor* monitor = useFakeMonitor();
    host.install();
    auto& client = WifiClient::sharedWiFiClient();
    QSignalSpy changed(&client, &WifiClient::ssidDidChangeForWiFiInterfaceWithName);
    client.startMonitoringEvent();
    EXPECT_TRUE(client.isMonitoring());

    // A cable plugged in: no report from a connection manager, found by the re-check.
    host.addInterface("eth0", {"192.168.1.5"});
    host.install();
    ASSERT_TRUE(test::waitUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(changed.first().first().toString(), "eth0");

    // Nothing changes: nothing told.
    test::spin(200);
    // At 20 ms per re-check, the 200 ms leave time for several, none of which may repeat the
    // signal.
    EXPECT_EQ(changed.count(), 1);

    // The monitor's report is told at once, without waiting for the re-check.
    Timings::current().networkRecheck = 600000;
    // Monitoring is restarted after the interval is raised to 600000 ms, ten minutes, so no
    // re-check can account for the next signal.
    client.stopMonitoringEvent();
    client.startMonitoringEvent();
    monitor->set({true, true, "HomeNet", "Home", "wlan0"});
    // Checked without waiting: the signal must come from within set(). eth0 still has its address,
    // but Wi-Fi takes precedence and the interface becomes wlan0.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last().first().toString(), "wlan0");

    // Once stopped, neither a monitor report nor a lost address may be told, so both are changed
    // below and the count has to stay at 2.
    client.stopMonitoringEvent();
    monitor->set({});
    // Removes eth0, the interface added last, and leaves only loopback.
    host.interfaces.removeLast();
    host.install();
    test::spin(100);
    EXPECT_EQ(changed.count(), 2);
}
