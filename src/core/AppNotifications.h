#pragma once
// Notifications between the application delegate, its menus, the gear menus and the session
// screen.
namespace kavora {

// The gear menus stored a new auto-accept value; the application menu re-reads it.
inline constexpr char kCastRequestSetChange[] = "castRequestSetChange";
// The gear menus changed the keep-aspect value; the application menu re-reads it.
inline constexpr char kMaintainAspectRatioSetChange[] = "maintainAspectRatioSetChange";
// The keep-aspect value changed while casting; the session screen sends it to the receiver.
inline constexpr char kChangeAspectAtCasting[] = "changeAspectAtCasting";
// The application is ending; the session screen disconnects.
inline constexpr char kStopBeforeAppWillExit[] = "stopBeforeAppWillExit";

}  // namespace kavora
