#include "discovery/DiscoveredDeviceList.h"

#include <QPointer>
#include <algorithm>

#include "core/InputLimits.h"
#include "core/KavoraGlobal.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "discovery/DevicesManager.h"
#include "platform/UserDefaults.h"

namespace kavora {

DiscoveredDeviceList::DiscoveredDeviceList(DiscoveredDeviceListScreens* screens,
                                           DevicesManager& manager, UserDefaults& defaults)
    : screens_(screens), deviceManager_(manager), defaults_(defaults) {
    updateDeviceListTimer_.setTimerType(Qt::CoarseTimer);  // a tolerance of a tenth
    QObject::connect(&updateDeviceListTimer_, &QTimer::timeout, &context_,
                     [this] { compareDeviceList(); });
    reloadTimer_.setSingleShot(true);
    QObject::connect(&reloadTimer_, &QTimer::timeout, &context_, [this] { reloadNow(); });
    devices_.setMaxEntries(
        std::size_t(std::max<std::int64_t>(InputLimits::current().discoveredReceivers, 1)));
}

DiscoveredDeviceList::~DiscoveredDeviceList() {
    if (isSearching()) deviceManager_.StopSearch();
}

void DiscoveredDeviceList::startSearchDevices() {
    isSelectingDev_ = false;
    QPointer<QObject> alive(&context_);
    deviceManager_.StartSearch([this, alive](DevicePtr device) {
        if (!alive) return;
        if (waiting_.size() >= kMaxWaitingAnswers) return;
        waiting_.push_back(std::make_shared<Device>(*device));
        if (waiting_.size() > 1) return;  // the event that takes them is queued already
        QMetaObject::invokeMethod(
            alive,
            [this] {
                std::vector<DevicePtr> batch;
                batch.swap(waiting_);
                didFindDevices(batch);
            },
            Qt::QueuedConnection);
    });
    startDeviceTimer();
}

void DiscoveredDeviceList::stopDeviceSearch() {
    deviceManager_.StopSearch();
    devices_.clear();
    waiting_.clear();
    deviceListArray_.clear();
    reloadNow();
    stopDeviceTimer();
}

void DiscoveredDeviceList::startDeviceTimer() {
    if (updateDeviceListTimer_.isActive()) return;
    updateDeviceListTimer_.start(static_cast<int>(Timings::current().discoveredAgeing));
}

void DiscoveredDeviceList::stopDeviceTimer() {
    updateDeviceListTimer_.stop();
}

void DiscoveredDeviceList::didFindDevice(const DevicePtr& device) {
    if (!isSelectingDev_) {
        addDevices(device);
        deviceListConverToInformationDevice();
        if (!compareDeviceArray()) reloadNow();
    }
    screens_->judgeDeviceListIsEmpty();
    if (KavoraGlobal::getIsFirstSearchDevice()) {
        oneDeviceAutoConnect();
        KavoraGlobal::setIsFirstSearchDevice(false);
    }
}

void DiscoveredDeviceList::didFindDevices(const std::vector<DevicePtr>& devices) {
    std::size_t next = 0;
    // The first answer of the first search alone: the automatic connection sees the list as it
    // was then.
    while (next < devices.size() && KavoraGlobal::getIsFirstSearchDevice())
        didFindDevice(devices[next++]);
    if (next == devices.size()) return;
    if (!isSelectingDev_) {
        for (; next < devices.size(); ++next)
            addDevices(devices[next]);
        deviceListConverToInformationDevice();
        if (!compareDeviceArray()) reloadSoon();
    }
    screens_->judgeDeviceListIsEmpty();
}

void DiscoveredDeviceList::reloadSoon() {
    const std::int64_t interval = Timings::current().discoveredListRefresh;
    if (reloadTimer_.isActive()) return;  // the pending reload shows this change too
    if (!sinceReload_.isValid() || sinceReload_.elapsed() >= interval) {
        reloadNow();
        return;
    }
    reloadTimer_.start(int(interval - sinceReload_.elapsed()));
}

void DiscoveredDeviceList::reloadNow() {
    reloadTimer_.stop();
    sinceReload_.start();
    screens_->reloadDeviceTable();
}

void DiscoveredDeviceList::addDevices(const DevicePtr& device) {
    devices_.addDevices(device);
}

void DiscoveredDeviceList::compareDeviceList() {
    const DiscoveredDevices::AgeingResult result = devices_.compareDeviceList();
    if (!result.anyAnswer) {
        deviceListArray_.clear();
        reloadNow();
        theLastDeviceIsClose();
        return;
    }
    // Rows of receivers that went are dropped now, not at the next answer: a row that stays
    // after its receiver could be clicked.
    if (result.removed > 0) {
        deviceListConverToInformationDevice();
        if (!compareDeviceArray()) reloadNow();
    }
}

void DiscoveredDeviceList::deviceListConverToInformationDevice() {
    oldDeviceListArray_ = deviceListArray_;
    DeviceInformationList rows;
    for (const DevicePtr& device : devices_.device_list())
        rows.append({device->mHostIp(), device->mDevicename()});
    // Plain code-point order; equal names keep their order of arrival.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const DeviceInformation& a, const DeviceInformation& b) {
                         return QString::compare(a.deviceName, b.deviceName, Qt::CaseSensitive) < 0;
                     });
    deviceListArray_ = rows;
}

bool DiscoveredDeviceList::compareDeviceArray() const {
    return oldDeviceListArray_ == deviceListArray_;
}

void DiscoveredDeviceList::oneDeviceAutoConnect() {
    if (defaults_.stringForKey(kKavoraClientFirstTimeInstall) == QLatin1String(kIsFirstTimeInstall))
        return;
    if (deviceListArray_.size() != 1 || devices_.device_list().empty()) return;
    const QStringList parts = deviceListArray_.first().deviceIP.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[3] != QLatin1String("1")) return;
    const DevicePtr chosen = devices_.device_list().front();
    KavoraGlobal::setTempChoseDevice(chosen);
    screens_->connectCheck(chosen);
    // Nobody chose this receiver: a cast it starts by itself asks the user first.
    KavoraGlobal::setIsAutoConnect(true);
}

void DiscoveredDeviceList::theLastDeviceIsClose() {
    if (screens_->isConnectWIFI()) {
        screens_->showSearchScreenWithNetwork();
        stopDeviceSearch();
        startSearchDevices();
    } else {
        // Discovery and the timer are not stopped here, so the next pass without answers asks for
        // the network again.
        screens_->showSearchScreenWithoutNetwork();
    }
}

DevicePtr DiscoveredDeviceList::deviceForRow(int row) const {
    if (row < 0 || row >= deviceListArray_.size()) return nullptr;
    // Looked up by address, not by index: rows are sorted by name, entries stand in order of
    // arrival. If "B" arrived before "A", row 0 is the second entry.
    return devices_.deviceWithIp(deviceListArray_.at(row).deviceIP);
}

}  // namespace kavora
