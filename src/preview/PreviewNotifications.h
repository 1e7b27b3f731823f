#pragma once
// Notifications of the receiver-screen windows.

namespace kavora {

// Posted (no object) by a receiver-screen window 0.1 s after it closed.
inline constexpr char kIfpWindowWillClose[] = "ifpWindowWillClose";
// Posted by the session-control channel when the receiver allows viewing only.
inline constexpr char kMirrorModeBecomeOnlyView[] = "mirrorModeBecomeOnlyView";

}  // namespace kavora
