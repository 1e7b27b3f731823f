#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

#include "core/InputLimits.h"
#include "core/KavoraGlobal.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "discovery/DeviceListTableModel.h"
#include "discovery/DeviceTableView.h"
#include "discovery/DevicesManager.h"
#include "discovery/DiscoveredDeviceList.h"
#include "fakereceiver/FakeDiscoveryStorm.h"
#include "platform/UserDefaults.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// Counts the calls the list makes and keeps the devices it wants connected. wifi is the one input:
// it decides which search screen an emptied list asks for.
struct FakeScreens : DiscoveredDeviceListScreens {
    int reloads = 0, judged = 0, searchWithNetwork = 0, searchWithoutNetwork = 0;
    bool wifi = true;
    std::vector<DevicePtr> connectChecks;
    void reloadDeviceTable() override { ++reloads; }
    void judgeDeviceListIsEmpty() override { ++judged; }
    bool isConnectWIFI() override { return wifi; }
    void showSearchScreenWithNetwork() override { ++searchWithNetwork; }
    void showSearchScreenWithoutNetwork() override { ++searchWithoutNetwork; }
    void connectCheck(const DevicePtr& device) override { connectChecks.push_back(device); }
};

// Builds a new object on each call, as separate answers would. Two calls with equal arguments
// therefore differ as pointers, and the list has to compare contents to see that nothing changed.
DevicePtr receiver(const QString& ip, const QString& name, std::int64_t features = 0x340) {
    auto device = std::make_shared<Device>();
    device->setMHostIp(ip);
    device->setMDevicename(name);
    device->setMServer_features(features);
    device->setMPort(8121);
    return device;
}

// Reads the displayed rows, which are sorted by name; addresses() below reads the merged entries,
// whose order is that of arrival or last replacement.
QStringList names(const DeviceInformationList& rows) {
    QStringList out;
    for (const auto& row : rows)
        out << row.deviceName;
    return out;
}

QStringList addresses(const std::vector<DevicePtr>& devices) {
    QStringList out;
    for (const auto& d : devices)
        out << d->mHostIp();
    return out;
}

// The list over a real manager that sends nowhere (no destination); answers are handed in
// directly and ageing passes are run by the test, so the test is the clock.
struct DiscoveredDeviceListTest : ::testing::Test {
    void SetUp() override {
        KavoraGlobal::resetForTesting();
        NetworkPorts::reset();
        NetworkPorts::current().discoveryBind = 0;
        NetworkPorts::current().discoveryDestination.clear();
        defaults.setString(kKavoraClientFirstTimeInstall, kNotFirstTimeInstall);
        manager = std::make_unique<DevicesManager>(false);
        list = std::make_unique<DiscoveredDeviceList>(&screens, *manager, defaults);
    }
    void TearDown() override {
        list.reset();
        manager.reset();
        NetworkPorts::reset();
        Timings::reset();
        InputLimits::reset();
        KavoraGlobal::resetForTesting();
    }
    test::TempDir dir;
    UserDefaults defaults{dir.file("defaults.ini")};
    FakeScreens screens;
    std::unique_ptr<DevicesManager> manager;
    std::unique_ptr<DiscoveredDeviceList> list;
};

}  // namespace

TEST_F(DiscoveredDeviceListTest, MergeKeepsOneEntryPerAddress) {
    list->startSearchDevices();
    list->didFindDevice(receiver("10.0.0.2", "Room"));
    list->didFindDevice(receiver("10.0.0.2", "Room"));
    EXPECT_EQ(list->device_list().size(), 1u);
    EXPECT_EQ(list->device_update_list().size(), 1u);  // an address's answers count once
    EXPECT_EQ(list->deviceListArray().size(), 1);
    EXPECT_EQ(screens.reloads, 1);  // the second, identical answer changes no row
    EXPECT_EQ(screens.judged, 2);   // every answer counts for the screen switch

    // A new name replaces the entry (now last) and moves the row to its sorted place.
    list->didFindDevice(receiver("10.0.0.3", "Hall"));
    EXPECT_EQ(names(list->deviceListArray()), (QStringList{"Hall", "Room"}));
    const int reloads = screens.reloads;
    list->didFindDevice(receiver("10.0.0.2", "Annex"));
    EXPECT_EQ(addresses(list->device_list()), (QStringList{"10.0.0.3", "10.0.0.2"}));
    EXPECT_EQ(names(list->deviceListArray()), (QStringList{"Annex", "Hall"}));
    EXPECT_EQ(screens.reloads, reloads + 1);

    // Only the feature word changes: the entry is replaced, the rows are not reloaded.
    list->didFindDevice(receiver("10.0.0.3", "Hall", 0x100));
    EXPECT_EQ(list->device_list().back()->mServer_features(), 0x100);
    EXPECT_EQ(screens.reloads, reloads + 1);
}

TEST_F(DiscoveredDeviceListTest, ASilentReceiverLeavesWithinTwoPassesAndItsRowAtOnce) {
    list->startSearchDevices();
    list->didFindDevice(receiver("10.0.0.2", "Alpha"));
    list->didFindDevice(receiver("10.0.0.3", "Beta"));
    // An answer counts for the period it arrives in. This pass keeps both receivers and empties
    // the notes, so each needs a new answer to survive the next pass.
    list->compareDeviceList();  // both answered in this period
    EXPECT_EQ(list->device_list().size(), 2u);
    EXPECT_TRUE(list->device_update_list().empty());

    // From now on only Alpha answers.
    list->didFindDevice(receiver("10.0.0.2", "Alpha"));
    const int reloads = screens.reloads;
    // Beta has no answer since the last pass and is dropped. Alpha remains, so the list is not
    // empty and no search screen is asked for.
    list->compareDeviceList();
    EXPECT_EQ(addresses(list->device_list()), QStringList{"10.0.0.2"});
    // The rows follow at once, not with the next answer: no row is left to click.
    EXPECT_EQ(names(list->deviceListArray()), QStringList{"Alpha"});
    EXPECT_EQ(screens.reloads, reloads + 1);
    EXPECT_EQ(list->deviceForRow(0)->mHostIp(), "10.0.0.2");
    EXPECT_EQ(list->deviceForRow(1), nullptr);  // Beta's old row resolves to nothing
    EXPECT_EQ(screens.searchWithNetwork, 0);
}

TEST_F(DiscoveredDeviceListTest, AnAnswerThatChangedSincePassIsKeptOnlyInItsNewForm) {
    list->startSearchDevices();
    list->didFindDevice(receiver("10.0.0.2", "Old"));
    list->didFindDevice(receiver("10.0.0.2", "New"));
    // The period's notes hold both "Old" and "New" for one address, while the list holds just
    // "New". The pass must not bring the older form back from the notes.
    list->compareDeviceList();
    ASSERT_EQ(list->device_list().size(), 1u);
    EXPECT_EQ(list->device_list().front()->mDevicename(), "New");
}

TEST_F(DiscoveredDeviceListTest, NobodyAnswersForAPass) {
    struct Case {
        bool wifi;
        int withNetwork, withoutNetwork;
    };
    for (const Case c : {Case{true, 1, 0}, Case{false, 0, 1}}) {
        SCOPED_TRACE(c.wifi);
        // Assigning in place zeroes the counters but keeps the object's address, which the list
        // was given in SetUp.
        screens = FakeScreens();
        screens.wifi = c.wifi;
        list->startSearchDevices();
        list->didFindDevice(receiver("10.0.0.2", "Alpha"));
        // Alpha answered in this period, so the first pass keeps it and the second one removes it.
        list->compareDeviceList();
        list->compareDeviceList();  // a whole pass without an answer
        EXPECT_TRUE(list->device_list().empty());
        EXPECT_TRUE(list->deviceListArray().isEmpty());
        // One reload for the row that appeared and one for the row that went.
        EXPECT_GE(screens.reloads, 2);
        EXPECT_EQ(screens.searchWithNetwork, c.withNetwork);
        EXPECT_EQ(screens.searchWithoutNetwork, c.withoutNetwork);
        // With a network discovery is restarted; without, it keeps running as it was.
        EXPECT_TRUE(list->isSearching());
        EXPECT_TRUE(manager->isSearching());
        list->stopDeviceSearch();
        EXPECT_FALSE(list->isSearching());
        EXPECT_FALSE(manager->isSearching());
    }
}

TEST_F(DiscoveredDeviceListTest, AnswersWhileARowIsResolvedLeaveTheListsAlone) {
    list->startSearchDevices();
    list->didFindDevice(receiver("10.0.0.2", "Alpha"));
    // While this is set, an answer still reaches judgeDeviceListIsEmpty(), hence judged is 2, but
    // Beta is not merged. Entries and rows thus stay put under the selection.
    list->setSelectingDev(true);
    list->didFindDevice(receiver("10.0.0.3", "Beta"));
    EXPECT_EQ(list->device_list().size(), 1u);
    EXPECT_EQ(screens.judged, 2);
    list->startSearchDevices();  // a start ends the selection
    EXPECT_FALSE(list->isSelectingDev());
}

TEST_F(DiscoveredDeviceListTest, RowsSortByCodePoints) {
    list->startSearchDevices();
    const char* arrivals[] = {"beta", "Alpha", "alpha", "Beta", "Room", "Room"};
    int host = 2;
    for (const char* name : arrivals)
        list->didFindDevice(receiver(QString("10.0.0.%1").arg(host++), name));
    EXPECT_EQ(names(list->deviceListArray()),
              (QStringList{"Alpha", "Beta", "Room", "Room", "alpha", "beta"}));
    // Equal names keep their order of arrival.
    EXPECT_EQ(list->deviceListArray()[2].deviceIP, "10.0.0.6");
    EXPECT_EQ(list->deviceListArray()[3].deviceIP, "10.0.0.7");
}

TEST_F(DiscoveredDeviceListTest, AutomaticConnectionAfterTheFirstSearch) {
    struct Case {
        const char* why;
        QVariant firstStart;  // invalid: absent
        QStringList earlier;  // receivers listed before the first answer
        QString address;
        bool connects;
    };
    const Case cases[] = {
        {"one receiver ending in .1", kNotFirstTimeInstall, {}, "192.168.5.1", true},
        {"first-start value absent", QVariant(), {}, "192.168.5.1", true},
        {"first start not answered yet", kIsFirstTimeInstall, {}, "192.168.5.1", false},
        {"ends in .10", kNotFirstTimeInstall, {}, "192.168.5.10", false},
        {"ends in .101", kNotFirstTimeInstall, {}, "192.168.5.101", false},
        {"two rows", kNotFirstTimeInstall, {"192.168.5.7"}, "192.168.5.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        list->stopDeviceSearch();
        screens.connectChecks.clear();
        KavoraGlobal::setTempChoseDevice(nullptr);
        if (c.firstStart.isValid()) {
            defaults.setObject(kKavoraClientFirstTimeInstall, c.firstStart);
        } else {
            defaults.removeObjectForKey(kKavoraClientFirstTimeInstall);
        }
        list->startSearchDevices();
        for (const QString& ip : c.earlier)
            list->addDevices(receiver(ip, "Earlier"));
        KavoraGlobal::setIsFirstSearchDevice(true);
        KavoraGlobal::setIsAutoConnect(false);
        list->didFindDevice(receiver(c.address, "First"));
        EXPECT_FALSE(KavoraGlobal::getIsFirstSearchDevice());
        ASSERT_EQ(screens.connectChecks.size(), c.connects ? 1u : 0u);
        // A connection nobody chose is marked as such (a cast the receiver starts asks first).
        EXPECT_EQ(KavoraGlobal::getIsAutoConnect(), c.connects);
        if (!c.connects) continue;
        EXPECT_EQ(screens.connectChecks[0]->mHostIp(), c.address);
        EXPECT_EQ(KavoraGlobal::getTempChoseDevice(), screens.connectChecks[0]);
        // Only the first answer of the process can connect.
        list->stopDeviceSearch();
        list->startSearchDevices();
        list->didFindDevice(receiver(c.address, "First"));
        EXPECT_EQ(screens.connectChecks.size(), 1u);
    }
}

TEST_F(DiscoveredDeviceListTest, TheListHoldsItsLimitAndTheLongestSilentLeavesFirst) {
    InputLimits::current().discoveredReceivers = 3;
    list = std::make_unique<DiscoveredDeviceList>(&screens, *manager, defaults);
    list->startSearchDevices();
    for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
        list->didFindDevice(receiver(ip, ip));
    list->didFindDevice(receiver("10.0.0.1", "10.0.0.1"));  // answers again: no longer oldest
    list->didFindDevice(receiver("10.0.0.4", "10.0.0.4"));  // takes 10.0.0.2's place
    EXPECT_EQ(addresses(list->device_list()), (QStringList{"10.0.0.1", "10.0.0.3", "10.0.0.4"}));
    EXPECT_EQ(addresses(list->device_update_list()),
              (QStringList{"10.0.0.1", "10.0.0.3", "10.0.0.4"}));
    EXPECT_EQ(list->deviceListArray().size(), 3);
    list->compareDeviceList();  // all three answered in this pass
    EXPECT_EQ(list->device_list().size(), 3u);
}

// 2,000 addresses answering as fast as loopback carries them: the list keeps its limit, the
// table is reloaded a few times a second with its rows changed in place, and the main thread
// goes on answering throughout (how fast it answers is measured in bench/).
TEST_F(DiscoveredDeviceListTest, ADiscoveryStormFromTwoThousandAddresses) {
    Timings::current().discoveredListRefresh = 100;
    DeviceListTableModel model(
        {DeviceListTableModel::Column::DeviceInformation, DeviceListTableModel::Column::Connect},
        [this] { return list->deviceListArray(); });
    DeviceTableView table;
    table.setDeviceModel(&model);
    struct TableScreens : FakeScreens {
        DeviceListTableModel* model = nullptr;
        void reloadDeviceTable() override {
            ++reloads;
            model->reload();
        }
    } tableScreens;
    tableScreens.model = &model;
    list = std::make_unique<DiscoveredDeviceList>(&tableScreens, *manager, defaults);
    list->startSearchDevices();

    fake::FakeDiscoveryStorm storm(manager->localPort(), 2000, 5);
    QElapsedTimer clock;
    clock.start();
    storm.start();
    int answered = 0;  // main-thread turns while the storm lasts
    std::size_t most = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++answered;
        most = std::max(most, list->device_list().size());
    });
    tick.start(10);
    ASSERT_TRUE(test::waitUntil([&] { return storm.finished(); }, 60000));
    test::spin(300);  // the last datagrams and the last reload
    const qint64 elapsed = clock.elapsed();
    EXPECT_GT(storm.sent(), 5000);
    EXPECT_GT(answered, 0);
    EXPECT_LE(most, 256u);
    EXPECT_EQ(list->device_list().size(), 256u);
    EXPECT_EQ(model.rowCount(), 256);
    EXPECT_NE(table.cellAt(255, 0), nullptr);
    EXPECT_LE(tableScreens.reloads, elapsed / 100 + 3) << elapsed << " ms";
    EXPECT_FALSE(list->isReloadPending());
    // What shows is what the list holds.
    EXPECT_EQ(model.rows(), list->deviceListArray());
}
