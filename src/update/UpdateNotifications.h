#pragma once
// Notifications of the updater.
namespace kavora {

// The start-up check found an update to offer; object: the update text.
inline constexpr char kAppPopUpdateDialog[] = "app_popUpdateDialog";
// The start-up update dialog's update button.
inline constexpr char kAppKavoraStartUpdate[] = "app_KavoraStartUpdate";
// The relaunch tool runs; the application ends itself.
inline constexpr char kTerminateSelfForUpdate[] = "TerminateSelfForUpdate";
// The update request failed.
inline constexpr char kUpdateRequestFail[] = "update_requestFail";

}  // namespace kavora
