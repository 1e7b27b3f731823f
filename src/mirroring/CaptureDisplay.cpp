/*
 * Looks up the display name in the environment on each call.
 */
#include "mirroring/CaptureDisplay.h"

#include <QtGlobal>

namespace kavora {

QString captureDisplayName() {
    return qEnvironmentVariable("KAVORA_CAPTURE_DISPLAY");
}

}  // namespace kavora
