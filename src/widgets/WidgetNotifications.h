#pragma once
// Notifications posted by the shared windows (no object, default centre).

namespace kavora {

// The tip window's button identifiers of the requests that wait for the moderator, and the
// notifications with which the button withdraws them.
inline constexpr char kCastInitiativeRequest[] = "cast_initiativeRequest";
inline constexpr char kIfpInitiativeRequest[] = "ifp_initiativeRequest";
inline constexpr char kCastInitiativeFullScreen[] = "cast_initiativeFullScreen";
inline constexpr char kFilrEdoreInitiativeRequest[] = "filrEdore_initiativeRequest";
inline constexpr char kIniativeCancelRequestCast[] = "iniativeCancelRequestCast";
inline constexpr char kIniativeCancelRequestIfp[] = "iniativeCancelRequestIfp";
inline constexpr char kIniativeCancelFullScreen[] = "iniativeCancelFullScreen";
inline constexpr char kIniativeCancelRequestFilrEdore[] = "iniativeCancelRequestFilrEdore";

// A sender name was confirmed while connecting: the session reports its client information again.
inline constexpr char kSendClientInformation[] = "sendClientInformation";

}  // namespace kavora
