#pragma once
// The receivers that answer discovery, merged by address, and the ageing of those that stop
// answering. Two records are the same entry when their addresses are equal, identical when
// address, name and feature word are. The list holds at most maxEntries receivers: a new
// address beyond that takes the place of the one that has not answered for the longest time.
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Device.h"

namespace kavora {

class DiscoveredDevices {
public:
    static bool isSameEntry(const Device& a, const Device& b);
    static bool isIdentical(const Device& a, const Device& b);

    explicit DiscoveredDevices(std::size_t maxEntries = 256) : maxEntries_(maxEntries) {}
    void setMaxEntries(std::size_t maxEntries) {
        maxEntries_ = std::max<std::size_t>(maxEntries, 1);
    }

    // Merges one answer: an entry of the same address that differs in name or feature word is
    // replaced by the answer, appended at the end; an identical one stays; a new address is
    // appended. The answer is also kept for the next ageing pass, once per address (its latest
    // form: the entry is always that).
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
    void dropLongestSilent();

    std::size_t maxEntries_;
    std::uint64_t answers_ = 0;                  // counts answers, to tell which came last
    std::vector<DevicePtr> device_list_;         // in order of arrival
    std::vector<std::uint64_t> lastAnswer_;      // beside device_list_: its entry's last answer
    std::vector<DevicePtr> device_update_list_;  // the answers since the last pass, by address
};

}  // namespace kavora
