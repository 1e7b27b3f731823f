#pragma once
// Notifications of the updater, all posted on the main thread.
namespace kavora {

// The start-up check found an update to offer; object: the update text.
inline constexpr char kAppPopUpdateDialog[] = "app_popUpdateDialog";
// The same for the About window's check.
inline constexpr char kPopUpdateDialog[] = "popUpdateDialog";
// The About window's check found no update.
inline constexpr char kNoNeedUpdate[] = "noNeedUpdate";
// The update request failed (either check).
inline constexpr char kUpdateRequestFail[] = "update_requestFail";
// A check has been handled, whatever its outcome; object: its fromType. The About window's
// waiting tip closes on it, also where no other notification follows (an update that starts
// at once, a reply without a package).
inline constexpr char kUpdateCheckEnded[] = "update_checkEnded";
// The start-up update dialog's update button.
inline constexpr char kAppKavoraStartUpdate[] = "app_KavoraStartUpdate";
// The About window's update dialog's update button.
inline constexpr char kKavoraStartUpdate[] = "KavoraStartUpdate";
// Posted as an update dialog's update button closes it.
inline constexpr char kStopMirrorToHost[] = "stopMirrorToHost";
// The relaunch tool runs; the application ends itself.
inline constexpr char kTerminateSelfForUpdate[] = "TerminateSelfForUpdate";

}  // namespace kavora
