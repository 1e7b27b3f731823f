#include "mirroring/CaptureDisplay.h"

#include <QtGlobal>

namespace kavora {

QString captureDisplayName() {
    return qEnvironmentVariable("KAVORA_CAPTURE_DISPLAY");
}

// The video session publishes the rectangle once the virtual display can be captured; until
// then remote control maps onto the main display.
QRect captureVirtualDisplayRect() {
    return {};
}

}  // namespace kavora
