#include "preview/HostPreviewToolbarGate.h"

#include <algorithm>
#include <cmath>

namespace kavora {

ToolbarGateDecision toolbarGateDecision(bool supportsMasterControl, int mirrorMode) {
    if (!supportsMasterControl) return ToolbarGateDecision::Proceed;
    switch (mirrorMode) {
        case 0:
            return ToolbarGateDecision::CloseWindow;
        case 1:
        case 3:
            return ToolbarGateDecision::Proceed;
        case 2:
            return ToolbarGateDecision::Warn;
        default:
            return ToolbarGateDecision::Nothing;
    }
}

PortraitWindowSize portraitWindowSize(double screenHeight, double menuBarHeight) {
    // A screen smaller than the menu bar (or a nonsense size) still gives a window of no size
    // rather than a negative one.
    const double sixteenths = std::trunc(std::max(screenHeight, 0.0) / 16.0) * 16.0;
    const int height = std::max(0, static_cast<int>(std::trunc(sixteenths - menuBarHeight)));
    return {height * 9 / 16, height};
}

}  // namespace kavora
