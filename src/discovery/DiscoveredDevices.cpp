/*
 * Keeps one entry per address beside a log of the answers since the last ageing pass. addDevices
 * feeds both; compareDeviceList checks the entries against the log and then empties it, so each
 * pass judges only the answers of its own interval.
 */
#include "discovery/DiscoveredDevices.h"

#include <algorithm>

namespace kavora {

bool DiscoveredDevices::isSameEntry(const Device& a, const Device& b) {
    return a.mHostIp() == b.mHostIp();
}

bool DiscoveredDevices::isIdentical(const Device& a, const Device& b) {
    return isSameEntry(a, b) && a.mDevicename() == b.mDevicename() &&
           a.mServer_features() == b.mServer_features();
}

void DiscoveredDevices::addDevices(const DevicePtr& device) {
    const auto same = std::find_if(device_list_.begin(), device_list_.end(),
                                   [&](const DevicePtr& e) { return isSameEntry(*e, *device); });
    if (same == device_list_.end()) {
        device_list_.push_back(device);
    } else if (!isIdentical(**same, *device)) {
        device_list_.erase(same);
        device_list_.push_back(device);
    }
    // Identical repeats are logged too: without them a receiver that answers steadily would look
    // silent at the next pass.
    device_update_list_.push_back(device);
}

// With entries A and B and the answers A, A since the last pass, B is dropped, removed is 1 and A
// has to answer again before the next pass.
DiscoveredDevices::AgeingResult DiscoveredDevices::compareDeviceList() {
    AgeingResult result;
    if (device_update_list_.empty()) {
        result.removed = static_cast<int>(device_list_.size());
        device_list_.clear();
        return result;
    }
    result.anyAnswer = true;
    const auto silent = [this](const DevicePtr& entry) {
        return std::none_of(device_update_list_.begin(), device_update_list_.end(),
                            [&](const DevicePtr& answer) { return isIdentical(*entry, *answer); });
    };
    const auto kept = std::remove_if(device_list_.begin(), device_list_.end(), silent);
    // Counted before the erase, which invalidates kept.
    result.removed = static_cast<int>(device_list_.end() - kept);
    device_list_.erase(kept, device_list_.end());
    device_update_list_.clear();
    return result;
}

void DiscoveredDevices::clear() {
    device_list_.clear();
    device_update_list_.clear();
}

DevicePtr DiscoveredDevices::deviceWithIp(const QString& ip) const {
    const auto it = std::find_if(device_list_.begin(), device_list_.end(),
                                 [&](const DevicePtr& e) { return e->mHostIp() == ip; });
    return it == device_list_.end() ? nullptr : *it;
}

}  // namespace kavora
