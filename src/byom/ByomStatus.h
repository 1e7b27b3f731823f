#pragma once
// The status the camera bridge's control protocols report, and how they report it.
#include <cstdint>

namespace kavora {

struct ByomStatus {
    std::int32_t event;            // which protocol reports: 1 first control type, 2 second
    std::int32_t allowed;          // -1 not yet known, 0 denied, 1 allowed
    std::int32_t cameraAvailable;  // -1 not yet known (second type: also gone again), 0 no, 1 yes
    std::int32_t connected;        // -1 not tried, 0 failed and given up, 1 connected
};

inline bool operator==(const ByomStatus& a, const ByomStatus& b) {
    return a.event == b.event && a.allowed == b.allowed && a.cameraAvailable == b.cameraAvailable &&
           a.connected == b.connected;
}

// Called on the reporting protocol's own thread with a copy of its status.
using ByomStatusCallback = void (*)(ByomStatus status, void* user);

}  // namespace kavora
