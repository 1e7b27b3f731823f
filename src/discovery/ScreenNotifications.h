#pragma once
// Notifications between the device-list screen and the history screen (no object, default
// centre).

namespace kavora {

// The history screen's history button: the list screen takes the window back and restarts its
// discovery.
inline constexpr char kBackToShowDeviceView[] = "backToShowDeviceView";
// A connection started from the history screen was confirmed: that screen stops its discovery.
inline constexpr char kHistoryDeviceStopSearch[] = "historyDeviceStopSearch";

}  // namespace kavora
