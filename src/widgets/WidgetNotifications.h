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

// The request window's confirm and cancel buttons after the user answered an invitation.
inline constexpr char kConfirmInviteCast[] = "confirmInviteCast";
inline constexpr char kCancelInviteCast[] = "cancelInviteCast";

// A sender name was confirmed while connecting: the session reports its client information again.
inline constexpr char kSendClientInformation[] = "sendClientInformation";

}  // namespace kavora
