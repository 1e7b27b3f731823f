// Network changes, as the Wi-Fi client reports them from its (fake) watcher, on each kind of
// screen: casting, the session screen without casting, and the device list.
#include <gtest/gtest.h>

#include <QLabel>

#include "core/KavoraGlobal.h"
#include "core/Timings.h"
#include "core/WifiClient.h"
#include "discovery/SearchDeviceViewController.h"
#include "discovery/ShowDeviceViewController.h"
#include "rig/DeviceScreensRig.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

enum class Shown { Casting, Session, List };

struct Case {
    Shown shown;
    bool network;  // the change leaves a network (another SSID) or none
    bool sessionEnded;
    bool searchShown;
    bool networkLook;
    bool fieldShown;
    bool rowsEmptied;  // discovery stopped and started again
};

const Case kCases[] = {
    // While casting nothing changes.
    {Shown::Casting, true, false, false, true, true, false},
    {Shown::Casting, false, false, false, true, true, false},
    // The session screen without a cast: the session ends first, on both paths.
    {Shown::Session, true, true, true, true, true, true},
    {Shown::Session, false, true, true, false, false, false},
    // A device-list screen: the search screen with the new state; a session is not touched.
    {Shown::List, true, false, true, true, true, true},
    {Shown::List, false, false, true, false, false, false},
};

const char* name(Shown s) {
    return s == Shown::Casting ? "casting" : s == Shown::Session ? "session" : "list";
}

}  // namespace

TEST(NetworkChange, ScreensFollowTheWatcher) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(name(c.shown)) + (c.network ? " / network" : " / none"));
        test::DeviceScreensRig rig;
        Timings::current().discoveredAgeing = 60000;  // no ageing pass during the case
        fake::FakeDiscoveryResponder& receiver = rig.addReceiver("Meeting Room");
        rig.makeScreens();
        ShowDeviceViewController* list = rig.screens->list();
        SearchDeviceViewController* search = rig.screens->search();
        ASSERT_TRUE(test::waitUntil([&] { return rig.window.currentWidget() == list; }));
        // Silent from now on, and the answers already on their way have arrived: none comes
        // after the change to bring the list back.
        receiver.setSilent(true);
        ASSERT_TRUE(test::waitUntil([&] { return rig.answersTaken(); }));

        QWidget session;  // the session screen of a confirmed connection
        if (c.shown != Shown::List) {
            list->stopDeviceSearch();
            list->showContentView(&session);
        }
        if (c.shown == Shown::Casting) KavoraGlobal::setIsCasting(true);
        // The session's end shows a device-list screen and restarts discovery.
        rig.listConnector->onEndSession = [&] {
            list->startSearchDevices();
            list->showListScreen();
        };
        const int rowsBefore = list->deviceList().deviceListArray().size();

        WifiClient& client = WifiClient::sharedWiFiClient();
        QObject::connect(
            &client, &WifiClient::ssidDidChangeForWiFiInterfaceWithName, list,
            [list](const QString& name) { list->ssidDidChangeForWiFiInterfaceWithName(name); });
        client.startMonitoringEvent();
        QWidget* before = rig.window.currentWidget();
        if (c.network)
            rig.setNetwork("HomeNet");
        else
            rig.setNoNetwork();
        // The change is handled on the main queue, before what is queued after it; then a
        // discovery interval shows that nothing more comes.
        bool handled = false;
        QMetaObject::invokeMethod(
            list, [&] { handled = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(test::waitUntil([&] { return handled; }));
        test::spin(static_cast<int>(Timings::current().discoveryInterval));

        EXPECT_EQ(rig.listConnector->calls.contains("endSession"), c.sessionEnded);
        EXPECT_EQ(rig.window.currentWidget(), c.searchShown ? search : before);
        EXPECT_EQ(search->hasNetworkLook(), c.networkLook);
        EXPECT_EQ(search->ipOrPinEdit()->isVisibleTo(search), c.fieldShown);
        EXPECT_EQ(search->ipOrPinButton()->isVisibleTo(search), c.fieldShown);
        EXPECT_EQ(search->ipOrPinLine()->isVisibleTo(search), c.fieldShown);
        if (c.searchShown && c.networkLook) {
            EXPECT_EQ(search->searchDev_netTipTitle()->text(), "Looking for receivers…");
            EXPECT_EQ(search->searchDev_currentNetTip()->text(), "Current network: HomeNet");
        }
        if (c.searchShown && !c.networkLook) {
            EXPECT_EQ(search->searchDev_netTipTitle()->text(), "This computer is not on a network");
            EXPECT_FALSE(search->searchDev_currentNetTip()->isVisibleTo(search));
        }
        if (c.shown == Shown::List) {
            EXPECT_EQ(list->deviceList().deviceListArray().isEmpty(), c.rowsEmptied);
            EXPECT_EQ(rowsBefore, 1);
        }
        if (c.searchShown) {
            EXPECT_TRUE(list->deviceList().isSearching());
        }
        client.stopMonitoringEvent();
    }
}
