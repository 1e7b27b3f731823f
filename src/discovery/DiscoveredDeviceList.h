#pragma once
// The device-list screen's list of discovered receivers, without the screen: the merge of each
// answer, the ageing pass, the rows sorted by name, the screen switches and the one automatic
// connection after the first search. The screen implements DiscoveredDeviceListScreens and
// shows the rows. Main thread only.
//
// Answers from discovery wait in a batch (at most kMaxWaitingAnswers; the newest beyond are
// dropped, as a full receive buffer would) behind one queued event, so a storm of answers never
// floods the event loop; a batch rebuilds the rows once, and the table is reloaded at most once
// per Timings::discoveredListRefresh, the last change always shown.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <vector>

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

    static constexpr std::size_t kMaxWaitingAnswers = 4096;

    // One answer, as the callback hands it on (on the main queue).
    void didFindDevice(const DevicePtr& device);
    // The answers that came together, in order: merged one by one, the rows rebuilt once, the
    // table reloaded (no sooner than the refresh interval after the last reload).
    void didFindDevices(const std::vector<DevicePtr>& devices);
    // Table reloads that wait for the refresh interval (tests).
    bool isReloadPending() const { return reloadTimer_.isActive(); }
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
    // The rows changed: reload now, or at the end of the refresh interval.
    void reloadSoon();
    void reloadNow();

    DiscoveredDeviceListScreens* screens_;
    DevicesManager& deviceManager_;
    UserDefaults& defaults_;
    DiscoveredDevices devices_;
    DeviceInformationList deviceListArray_;     // the rows, sorted by name
    DeviceInformationList oldDeviceListArray_;  // the rows before the last rebuild
    QTimer updateDeviceListTimer_;
    QTimer reloadTimer_;
    QElapsedTimer sinceReload_;
    std::vector<DevicePtr> waiting_;  // answers behind the queued event
    bool isSelectingDev_ = false;
    QObject context_;  // answers queued to the main thread are dropped with the list
};

}  // namespace kavora
