#pragma once
// The receivers that answer discovery, merged by address, and the ageing of those that stop
// answering. Two records are the same entry when their addresses are equal, identical when
// address, name and feature word are.
#include <QString>
#include <vector>

#include "core/Device.h"

namespace kavora {

class DiscoveredDevices {
public:
    static bool isSameEntry(const Device& a, const Device& b);
    static bool isIdentical(const Device& a, const Device& b);

    // Merges one answer: an entry of the same address that differs in name or feature word is
    // replaced by the answer, appended at the end; an identical one stays; a new address is
    // appended. Every answer is also kept for the next ageing pass.
    void addDevices(const DevicePtr& device);

    struct AgeingResult {
        bool anyAnswer = false;  // false: nobody answered since the last pass; all entries gone
        int removed = 0;         // entries dropped because no identical answer came
    };
    // One ageing pass: keeps each entry that answered identically since the last pass.
    AgeingResult compareDeviceList();

    void clear();
    // The first entry with that address, or none.
    DevicePtr deviceWithIp(const QString& ip) const;

    const std::vector<DevicePtr>& device_list() const { return device_list_; }
    const std::vector<DevicePtr>& device_update_list() const { return device_update_list_; }

private:
    std::vector<DevicePtr> device_list_;         // in order of arrival
    std::vector<DevicePtr> device_update_list_;  // every answer since the last pass
};

}  // namespace kavora
