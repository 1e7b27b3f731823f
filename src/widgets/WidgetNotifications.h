#pragma once
// Notifications posted by the shared windows (no object, default centre).

namespace kavora {

// The tip window's button withdraws a request that waits for the moderator.
inline constexpr char kIniativeCancelRequestCast[] = "iniativeCancelRequestCast";
inline constexpr char kIniativeCancelRequestIfp[] = "iniativeCancelRequestIfp";
inline constexpr char kIniativeCancelFullScreen[] = "iniativeCancelFullScreen";
inline constexpr char kIniativeCancelRequestFilrEdore[] = "iniativeCancelRequestFilrEdore";

// A sender name was confirmed while connecting: the session reports its client information again.
inline constexpr char kSendClientInformation[] = "sendClientInformation";

}  // namespace kavora
