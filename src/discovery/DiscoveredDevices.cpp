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
    ++answers_;
    const auto same = std::find_if(device_list_.begin(), device_list_.end(),
                                   [&](const DevicePtr& e) { return isSameEntry(*e, *device); });
    if (same == device_list_.end()) {
        if (device_list_.size() >= maxEntries_) dropLongestSilent();
        device_list_.push_back(device);
        lastAnswer_.push_back(answers_);
    } else if (!isIdentical(**same, *device)) {
        lastAnswer_.erase(lastAnswer_.begin() + (same - device_list_.begin()));
        device_list_.erase(same);
        device_list_.push_back(device);
        lastAnswer_.push_back(answers_);
    } else {
        lastAnswer_[std::size_t(same - device_list_.begin())] = answers_;
    }
    const auto seen = std::find_if(device_update_list_.begin(), device_update_list_.end(),
                                   [&](const DevicePtr& a) { return isSameEntry(*a, *device); });
    if (seen == device_update_list_.end()) {
        device_update_list_.push_back(device);
    } else {
        *seen = device;
    }
}

void DiscoveredDevices::dropLongestSilent() {
    const auto oldest = std::min_element(lastAnswer_.begin(), lastAnswer_.end());
    if (oldest == lastAnswer_.end()) return;
    const DevicePtr gone = device_list_[std::size_t(oldest - lastAnswer_.begin())];
    device_list_.erase(device_list_.begin() + (oldest - lastAnswer_.begin()));
    lastAnswer_.erase(oldest);
    device_update_list_.erase(
        std::remove_if(device_update_list_.begin(), device_update_list_.end(),
                       [&](const DevicePtr& a) { return isSameEntry(*a, *gone); }),
        device_update_list_.end());
}

DiscoveredDevices::AgeingResult DiscoveredDevices::compareDeviceList() {
    AgeingResult result;
    if (device_update_list_.empty()) {
        result.removed = static_cast<int>(device_list_.size());
        device_list_.clear();
        lastAnswer_.clear();
        return result;
    }
    result.anyAnswer = true;
    const auto silent = [this](const DevicePtr& entry) {
        return std::none_of(device_update_list_.begin(), device_update_list_.end(),
                            [&](const DevicePtr& answer) { return isIdentical(*entry, *answer); });
    };
    std::vector<DevicePtr> kept;
    std::vector<std::uint64_t> keptAnswers;
    for (std::size_t i = 0; i < device_list_.size(); ++i) {
        if (silent(device_list_[i])) continue;
        kept.push_back(device_list_[i]);
        keptAnswers.push_back(lastAnswer_[i]);
    }
    result.removed = static_cast<int>(device_list_.size() - kept.size());
    device_list_ = std::move(kept);
    lastAnswer_ = std::move(keptAnswers);
    device_update_list_.clear();
    return result;
}

void DiscoveredDevices::clear() {
    device_list_.clear();
    lastAnswer_.clear();
    device_update_list_.clear();
}

DevicePtr DiscoveredDevices::deviceWithIp(const QString& ip) const {
    const auto it = std::find_if(device_list_.begin(), device_list_.end(),
                                 [&](const DevicePtr& e) { return e->mHostIp() == ip; });
    return it == device_list_.end() ? nullptr : *it;
}

}  // namespace kavora
