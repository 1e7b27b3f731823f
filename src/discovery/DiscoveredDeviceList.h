#pragma once
// The device-list screen's list of discovered receivers, without the screen: the merge of each
// answer, the ageing pass, the rows sorted by name, the screen switches and the one automatic
// connection after the first search. The screen implements DiscoveredDeviceListScreens and
// shows the rows. Main thread only.
#include <QObject>
#include <QTimer>

#include "core/Device.h"
#include "discovery/DeviceInformation.h"
#include "discovery/DiscoveredDevices.h"

namespace kavora {

class DevicesManager;
class UserDefaults;

// What the list asks of the screens around it.
class DiscoveredDeviceListScreens {
public:
    virtual ~DiscoveredDeviceListScreens() = default;
    // The rows changed: reload the table.
    virtual void reloadDeviceTable() = 0;
    // A receiver answered: when the search screen shows, show the list screen instead.
    virtual void judgeDeviceListIsEmpty() = 0;
    virtual bool isConnectWIFI() = 0;
    // Nobody answered during a whole ageing pass, with a network: show the search screen (its
    // title and network tips); discovery is restarted afterwards.
    virtual void showSearchScreenWithNetwork() = 0;
    // The same without a network: end a session that is shown, then show the search screen with
    // its no-network title.
    virtual void showSearchScreenWithoutNetwork() = 0;
    // The automatic connection after the first search: the receiver is already stored as the
    // receiver picked (setTempChoseDevice); make it the chosen one and run the connect check.
    virtual void connectCheck(const DevicePtr& device) = 0;
};

class DiscoveredDeviceList {
public:
    // manager: the process-wide DevicesManager in the application; defaults: where the
    // first-start value is read.
    DiscoveredDeviceList(DiscoveredDeviceListScreens* screens, DevicesManager& manager,
                         UserDefaults& defaults);
    ~DiscoveredDeviceList();
    DiscoveredDeviceList(const DiscoveredDeviceList&) = delete;
    DiscoveredDeviceList& operator=(const DiscoveredDeviceList&) = delete;

    // Starts discovery with this list's callback, and the ageing timer.
    void startSearchDevices();
    // Stops discovery, empties every list, reloads the table and stops the ageing timer.
    void stopDeviceSearch();
    void startDeviceTimer();
    void stopDeviceTimer();
    bool isSearching() const { return updateDeviceListTimer_.isActive(); }
    // The ageing timer (its timeout runs compareDeviceList).
    const QTimer& updateDeviceListTimer() const { return updateDeviceListTimer_; }

    // One answer, as the callback hands it on (on the main queue).
    void didFindDevice(const DevicePtr& device);
    // The merge of one answer.
    void addDevices(const DevicePtr& device);
    // The ageing pass (the timer's action).
    void compareDeviceList();
    // Rebuilds the rows from the receivers, sorted by name; keeps the previous rows.
    void deviceListConverToInformationDevice();
    // Whether the rows equal those before the last rebuild.
    bool compareDeviceArray() const;
    void oneDeviceAutoConnect();
    void theLastDeviceIsClose();

    // While a clicked row is resolved, answers leave the lists alone.
    void setSelectingDev(bool selecting) { isSelectingDev_ = selecting; }
    bool isSelectingDev() const { return isSelectingDev_; }
    // The receiver of a row: the first entry with the row's address; none when the row does not
    // exist or its receiver has gone, so that a stale row never connects anywhere.
    DevicePtr deviceForRow(int row) const;
    // The first discovered receiver with that address, or none (the handshake's look-up of a
    // typed address that gave no name).
    DevicePtr tryGetFeatureFromDeviceList(const QString& address) const {
        return devices_.deviceWithIp(address);
    }

    const std::vector<DevicePtr>& device_list() const { return devices_.device_list(); }
    const std::vector<DevicePtr>& device_update_list() const {
        return devices_.device_update_list();
    }
    const DeviceInformationList& deviceListArray() const { return deviceListArray_; }

private:
    DiscoveredDeviceListScreens* screens_;
    DevicesManager& deviceManager_;
    UserDefaults& defaults_;
    DiscoveredDevices devices_;
    DeviceInformationList deviceListArray_;     // the rows, sorted by name
    DeviceInformationList oldDeviceListArray_;  // the rows before the last rebuild
    QTimer updateDeviceListTimer_;
    bool isSelectingDev_ = false;
    QObject context_;  // answers queued to the main thread are dropped with the list
};

}  // namespace kavora
