#pragma once
// Notifications that the session screen observes from the moderator's request window.

namespace kavora {

// The request window's confirm and cancel buttons after the user answered an invitation.
inline constexpr char kConfirmInviteCast[] = "confirmInviteCast";
inline constexpr char kCancelInviteCast[] = "cancelInviteCast";

}  // namespace kavora
