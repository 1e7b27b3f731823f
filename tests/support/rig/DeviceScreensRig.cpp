/*
 * Puts the real list and search screens on top of faked surroundings. The constructor fills the
 * shared tables and installs the Wi-Fi monitor, then makeScreens() builds the manager, the screens
 * that point at it, and the connectors. Ownership of monitor and connectors moves away, so the rig
 * keeps raw pointers that hold only as long as their new owners. Teardown runs from the screens
 * down to what they use.
 */
#include "rig/DeviceScreensRig.h"

#include "core/KavoraGlobal.h"
#include "core/ReceiverDatabase.h"
#include "core/Timings.h"
#include "core/WifiClient.h"
#include "discovery/SearchDeviceViewController.h"
#include "discovery/ShowDeviceViewController.h"
#include "widgets/KavoraGlobalWindows.h"

namespace kavora::test {

DeviceScreensRig::DeviceScreensRig() {
    ReceiverDatabase::setDefaultDatabase(ReceiverDatabase::openInMemory(1));
    Timings::current().discoveryInterval = 100;
    Timings::current().discoveredAgeing = 600;
    Timings::current().textFieldMouseDown = 1;
    auto monitor = std::make_unique<FakeWifiMonitor>();
    // The pointer is taken before the move empties the unique_ptr; setNetwork() below already
    // needs it.
    wifi = monitor.get();
    WifiClient::sharedWiFiClient().setMonitor(std::move(monitor));
    setNetwork("OfficeNet");
    window.resize(860, 630);
}

// The screens go first because they hold plain pointers to the window and the manager, both of
// which must still exist then.
DeviceScreensRig::~DeviceScreensRig() {
    screens.reset();
    window.hide();
    // Index 0 is right each time round, since a removal shifts the rest down.
    // QStackedWidget::removeWidget() does not delete the page, hence the explicit delete.
    while (window.count() > 0) {
        QWidget* page = window.widget(0);
        window.removeWidget(page);
        delete page;
    }
    manager.reset();
    WifiClient::sharedWiFiClient().stopMonitoringEvent();
    WifiClient::sharedWiFiClient().setMonitor(nullptr);
    restoreHostEnvironment();
    ReceiverDatabase::setDefaultDatabase(nullptr);
}

void DeviceScreensRig::setNetwork(const QString& ssid) {
    host_.interfaces.clear();
    host_.files.clear();
    host_.addInterface("lo", {"127.0.0.1"}, true, true);
    host_.addInterface("wlan0", {"192.168.7.20"});
    host_.addDefaultRoute("wlan0");
    host_.install();
    // Comes after host_.install(), so whoever reacts to the Wi-Fi change finds the new interfaces
    // in place.
    wifi->set({true, true, ssid, ssid, "wlan0"});
}

void DeviceScreensRig::setNoNetwork() {
    host_.interfaces.clear();
    host_.files.clear();
    host_.addInterface("lo", {"127.0.0.1"}, true, true);
    host_.install();
    wifi->set({true, false, "", "", ""});
}

fake::FakeDiscoveryResponder& DeviceScreensRig::addReceiver(const QString& name,
                                                            const QString& features) {
    const QString address = QStringLiteral("127.0.0.%1").arg(receivers.size() + 2);
    return receivers.announce(address, name, features);
}

bool DeviceScreensRig::answersTaken() const {
    return manager && manager->received == receivers.answered();
}

void DeviceScreensRig::makeScreens() {
    manager = std::make_unique<CountingDevicesManager>(false, 0);
    DeviceListScreens::Options options;
    options.manager = manager.get();
    options.defaults = &UserDefaults::standard();
    options.menuActions.about = [this] { ++aboutShown; };
    options.menuActions.deviceName = [this] { ++nameShown; };
    options.menuActions.log = [this] { ++logArchives; };
    screens = std::make_unique<DeviceListScreens>(&window, std::move(options));
    auto list = std::make_unique<RecordingConnector>();
    auto search = std::make_unique<RecordingConnector>();
    listConnector = list.get();
    searchConnector = search.get();
    screens->setConnectors(std::move(list), std::move(search));
    screens->list()->setRevealFolder([](const QString&) {});
    screens->search()->setRevealFolder([](const QString&) {});
    window.setCurrentWidget(screens->search());
    KavoraGlobal::setSearchView(screens->search());
    window.show();
}

}  // namespace kavora::test
