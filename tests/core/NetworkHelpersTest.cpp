/*
 * Tests how the machine describes itself on the network and as hardware, without touching the real
 * host. Pure functions such as the address check, the route table parser and the interface choice
 * get their input straight from tables. The functions that query the system run against a
 * FakeHostEnvironment, filled with interfaces, routes and file contents and then installed; the
 * fixture puts the real one back afterwards.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/Logger.h"
#include "core/NetworkHelpers.h"
#include "core/SystemInfo.h"
#include "core/UserDefaultsKeys.h"
#include "platform/UserDefaults.h"
#include "support/FakeHostEnvironment.h"

using namespace kavora;
using namespace kavora::KavoraGlobal;

namespace {

// TearDown undoes all three things a test here may change for the whole process: the host
// environment, the interface setting and the capture hook. It runs before the host member is
// destroyed, so the fake is no longer installed when it goes.
class HostTest : public ::testing::Test {
protected:
    void TearDown() override {
        test::restoreHostEnvironment();
        UserDefaults::standard().removeObjectForKey(kKavoraNetworkInterface);
        log::setCaptureHook(nullptr);
    }
    test::FakeHostEnvironment host;
};

// Puts the addresses ahead of the two flags, unlike the struct, so an ordinary interface that is
// up needs only a name and its addresses.
NetworkInterfaceEntry entry(const char* name, QStringList ipv4, bool up = true,
                            bool loopback = false) {
    return NetworkInterfaceEntry{name, up, loopback, std::move(ipv4)};
}

}  // namespace

TEST(NetworkHelpers, ValidIPv4Texts) {
    struct Case {
        QString text;
        bool valid;
    };
    const Case cases[] = {
        {"192.168.1.10", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"10.20.66.62", true},
        {"192.168.1", false},
        {"256.1.1.1", false},
        {"192.168.1.10 ", false},  // a blank after it
        {" 192.168.1.10", false},
        {"192.168.1.10.", false},
        {"192.168.1.-1", false},
        {"192.168.01.10", false},  // no octal or padded parts
        {"0x7f.0.0.1", false},
        {"1.2.3.4.5", false},
        {"a.b.c.d", false},
        {"::1", false},
        {QStringLiteral("1.2.3.4") + QChar(0) + "junk", false},
        {"", false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(isValidIPAddress(c.text), c.valid);
    }
}

TEST(NetworkHelpers, DefaultRouteFromTheRouteTable) {
    const QByteArray header =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    struct Case {
        const char* what;
        QByteArray table;
        QString interface;
    };
    // The tables follow Linux's /proc/net/route. A default route has destination and mask
    // 00000000, and bit 0x1 of the flags means the route is up: 0003 counts, 0002 does not. In the
    // second case wlan0 wins with metric 100 over 600 although it is listed later. Without a match
    // the result is empty.
    const Case cases[] = {
        {"one default route",
         header + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
         "eth0"},
        {"the lowest metric wins",
         header + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                  "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
         "wlan0"},
        {"a route that is not up",
         header + "eth0\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", ""},
        {"only a network route",
         header + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", ""},
        {"no table", "", ""},
        {"garbage", "Iface\nnonsense line\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(defaultRouteInterface(c.table), c.interface);
    }
}

TEST(NetworkHelpers, OwnInterfaceChoice) {
    struct Case {
        const char* what;
        QList<NetworkInterfaceEntry> interfaces;
        QString defaultRoute;
        QString configured;
        std::optional<QString> name;  // the address is the interface's first usable one
        std::optional<QString> address;
    };
    const auto lo = entry("lo", {"127.0.0.1"}, true, true);
    // The configured name comes first, then the default route's interface, then the first real
    // one. In the second case docker0, veth12ab, virbr0 and br-5f2e are all up and have addresses,
    // yet enp3s0 is taken. The setting may name a bridge, but if it names a missing interface
    // there is no fallback: wlan9 gives no result even though eth0 is usable.
    const Case cases[] = {
        {"the default route's interface, though listed last",
         {lo, entry("eth0", {"192.168.1.5"}), entry("wlan0", {"10.0.0.9"})},
         "wlan0",
         "",
         "wlan0",
         "10.0.0.9"},
        {"no default route: the first real interface",
         {lo, entry("docker0", {"172.17.0.1"}), entry("veth12ab", {"169.254.1.1"}),
          entry("virbr0", {"192.168.122.1"}), entry("br-5f2e", {"172.18.0.1"}),
          entry("enp3s0", {"192.168.1.5"})},
         "",
         "",
         "enp3s0",
         "192.168.1.5"},
        {"interfaces that are down are passed over",
         {lo, entry("eth0", {"192.168.1.5"}, false), entry("wlan0", {"10.0.0.9"})},
         "",
         "",
         "wlan0",
         "10.0.0.9"},
        {"a default route over an interface that is down",
         {lo, entry("eth0", {"192.168.1.5"}, false), entry("wlan0", {"10.0.0.9"})},
         "eth0",
         "",
         "wlan0",
         "10.0.0.9"},
        {"an interface without an IPv4 address",
         {lo, entry("eth0", {}), entry("wlan0", {"10.0.0.9"})},
         "",
         "",
         "wlan0",
         "10.0.0.9"},
        {"127.0.0.1 is never the own address",
         {lo, entry("eth0", {"127.0.0.1", "192.168.1.5"})},
         "",
         "",
         "eth0",
         "192.168.1.5"},
        {"only loopback and bridges",
         {lo, entry("docker0", {"172.17.0.1"})},
         "",
         "",
         std::nullopt,
         std::nullopt},
        {"the setting names the interface, even a bridge",
         {lo, entry("eth0", {"192.168.1.5"}), entry("docker0", {"172.17.0.1"})},
         "eth0",
         "docker0",
         "docker0",
         "172.17.0.1"},
        {"the setting names an interface that is missing",
         {lo, entry("eth0", {"192.168.1.5"})},
         "eth0",
         "wlan9",
         std::nullopt,
         std::nullopt},
        {"no interfaces", {}, "", "", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto own = chooseOwnInterface(c.interfaces, c.defaultRoute, c.configured);
        // An ASSERT, because the lines below dereference both sides: past this point a found
        // interface also has an expected name and address.
        ASSERT_EQ(own.has_value(), c.name.has_value());
        if (!own) continue;
        EXPECT_EQ(own->name, *c.name);
        EXPECT_EQ(own->address, *c.address);
    }
}

TEST_F(HostTest, MineIPAddressFollowsRouteAndSettingAndIsLogged) {
    std::mutex lock;
    std::vector<std::string> lines;
    log::setCaptureHook([&](int flag, const std::string& message) {
        std::lock_guard guard(lock);
        if (flag == 0) lines.push_back(message);
    });
    host.addInterface("lo", {"127.0.0.1"}, true, true);
    host.addInterface("docker0", {"172.17.0.1"});
    host.addInterface("eth0", {"192.168.1.5"});
    host.addInterface("wlan0", {"10.0.0.9"});
    host.addDefaultRoute("wlan0");
    host.install();
    EXPECT_EQ(getMineIPAddress(), "10.0.0.9");
    UserDefaults::standard().setString(kKavoraNetworkInterface, "eth0");
    EXPECT_EQ(getMineIPAddress(), "192.168.1.5");

    test::FakeHostEnvironment offline;
    offline.addInterface("lo", {"127.0.0.1"}, true, true);
    offline.install();
    // The setting must go first. With eth0 still configured, the empty result could come from the
    // named interface being missing instead of from there being only loopback.
    UserDefaults::standard().removeObjectForKey(kKavoraNetworkInterface);
    EXPECT_EQ(getMineIPAddress(), std::nullopt);

    std::lock_guard guard(lock);
    // Searching for the line, not comparing the whole list, allows for other system log lines. A
    // missing address is logged as "(null)".
    EXPECT_NE(std::find(lines.begin(), lines.end(), "mine ipaddress = 10.0.0.9"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "mine ipaddress = (null)"), lines.end());
}

TEST_F(HostTest, MacAddressOfTheOwnInterface) {
    struct Case {
        const char* what;
        std::optional<QByteArray> file;  // /sys/class/net/wlan0/address
        QString text;
        QString compact;
    };
    // Octets come out in lower case with two digits, so "B" becomes "0b"; the compact form is the
    // same text without colons. Anything but six hexadecimal octets gives empty texts.
    const Case cases[] = {
        {"as the kernel writes it", "3c:a9:f4:0b:1e:7d\n", "3c:a9:f4:0b:1e:7d", "3ca9f40b1e7d"},
        {"upper case and short parts", "3C:A9:F4:B:1E:7D", "3c:a9:f4:0b:1e:7d", "3ca9f40b1e7d"},
        {"unreadable", std::nullopt, "", ""},  // empty text on failure, never "0:0:0:0:0:0"
        {"empty", "", "", ""},
        {"not six octets", "3c:a9:f4:0b:1e\n", "", ""},
        {"not hexadecimal", "zz:a9:f4:0b:1e:7d\n", "", ""},
    };
    host.addInterface("lo", {"127.0.0.1"}, true, true);
    host.addInterface("eth0", {"192.168.1.5"});
    host.addInterface("wlan0", {"10.0.0.9"});
    host.addDefaultRoute("wlan0");
    // eth0 has a valid address of its own, so a fallback to another interface in the failing cases
    // would show up as 001122334455.
    host.files["/sys/class/net/eth0/address"] = "00:11:22:33:44:55\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file)
            host.files["/sys/class/net/wlan0/address"] = *c.file;
        else
            host.files.remove("/sys/class/net/wlan0/address");
        host.install();
        EXPECT_EQ(primary_mac_address_text(), c.text);
        EXPECT_EQ(getMineMacAddress(), c.compact);
    }

    test::FakeHostEnvironment offline;
    offline.addInterface("lo", {"127.0.0.1"}, true, true);
    // The loopback file is readable, so the empty result shows that loopback is not used as the
    // own interface.
    offline.files["/sys/class/net/lo/address"] = "00:00:00:00:00:00\n";
    offline.install();
    EXPECT_EQ(getMineMacAddress(), "");
}

TEST_F(HostTest, MachineModel) {
    struct Case {
        const char* what;
        QMap<QString, QByteArray> files;
        QString model;
    };
    // The product name is preferred and loses its line end. If nothing is left, as with "\n", the
    // device tree model is used. That text ends in a zero byte, so its length is given explicitly:
    // 30 characters plus the zero make 31, and the zero must not appear in the result.
    const Case cases[] = {
        {"firmware product name",
         {{"/sys/class/dmi/id/product_name", "ThinkPad X1, Gen 9\n"}},
         "ThinkPad X1, Gen 9"},
        {"device tree model",
         {{"/sys/class/dmi/id/product_name", "\n"},
          {"/proc/device-tree/model", QByteArray("Raspberry Pi 4 Model B Rev 1.4\0", 31)}},
         "Raspberry Pi 4 Model B Rev 1.4"},
        {"nothing readable", {}, "Just an Apple Computer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.files = c.files;
        host.install();
        EXPECT_EQ(machineModel(), c.model);
    }
}

TEST_F(HostTest, CpuChipBrand) {
    struct Case {
        const char* what;
        std::optional<QByteArray> cpuinfo;
        QString brand;
    };
    // Intel is recognised by the vendor_id GenuineIntel, Apple by the CPU implementer 0x61. Any
    // other maker, such as 0x41, ends in the same "unknow" as an empty or unreadable file.
    const Case cases[] = {
        {"Intel", "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\n", "Intel"},
        {"AMD", "processor\t: 0\nvendor_id\t: AuthenticAMD\n", "unknow"},
        {"Apple silicon", "processor\t: 0\nBogoMIPS\t: 48.00\nCPU implementer\t: 0x61\n", "Apple"},
        {"another ARM maker", "processor\t: 0\nCPU implementer\t: 0x41\nCPU part\t: 0xd08\n",
         "unknow"},
        {"empty", "", "unknow"},
        {"unreadable", std::nullopt, "unknow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing comes first, or the unreadable case would still find the text of the case
        // before it.
        host.files.clear();
        if (c.cpuinfo) host.files["/proc/cpuinfo"] = *c.cpuinfo;
        host.install();
        EXPECT_EQ(readMacCpuChipBrand(), c.brand);
    }
}
