#pragma once
// Notifications of the connection handshake and its windows (no object, default centre).

namespace kavora {

// The search screen has a receiver to confirm: the list screen confirms it.
inline constexpr char kConnectActionForConfirm[] = "connectActionForConfirm";
// The connecting tip closed, for whatever reason: each screen drops the command socket it
// opened last. Both are posted at every close, the list screen's first.
inline constexpr char kShowDevConnectTipWindowIsClose[] = "showDev_connectTipWindowIsClose";
inline constexpr char kSearchDevConnectTipWindowIsClose[] = "searchDev_connectTipWindowIsClose";
// Cancel in the password window: the same, for both screens.
inline constexpr char kShowDevEnterPinWindowIsClose[] = "showDev_enterPinWindowIsClose";
inline constexpr char kSearchDevEnterPinWindowIsClose[] = "searchDev_enterPinWindowIsClose";
// A connection started from the history screen was confirmed: that screen stops its discovery.
inline constexpr char kHistoryDeviceStopSearch[] = "historyDeviceStopSearch";

}  // namespace kavora
