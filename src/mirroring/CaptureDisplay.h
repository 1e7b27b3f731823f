#pragma once
// The desktop a cast shows, for every part that acts on it (capture and remote control).
#include <QString>

namespace kavora {

// The X display the cast captures and remote control drives: $KAVORA_CAPTURE_DISPLAY, else the
// session's ($DISPLAY, given as the empty name).
QString captureDisplayName();

}  // namespace kavora
