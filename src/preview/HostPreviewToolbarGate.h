#pragma once
// The rule a receiver-screen window's toolbar commands (Back, Home, Delete, and the pen when it
// switches on) pass on a receiver that moderates its screen: what the receiver's mirror mode
// allows.
namespace kavora {

enum class ToolbarGateDecision {
    Proceed,      // free (1), by request (3), or no master control
    CloseWindow,  // preview forbidden (0): the window closes, nothing is sent
    Warn,         // view only (2): the "Master_Forbid" tip with the item's identifier
    Nothing,      // a mode the window does not know
};

ToolbarGateDecision toolbarGateDecision(bool supportsMasterControl, int mirrorMode);

// The portrait window's frame on a screen: its height the screen's height in whole multiples of
// 16, less the menu bar's height; its width 9/16 of that, truncated.
struct PortraitWindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const PortraitWindowSize&) const = default;
};
PortraitWindowSize portraitWindowSize(double screenHeight, double menuBarHeight);

}  // namespace kavora
