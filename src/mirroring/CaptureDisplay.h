#pragma once
// The desktop a cast shows, for the parts that act on it besides the capture (remote control).
#include <QRect>
#include <QString>

namespace kavora {

// The X display the cast captures and remote control drives: $KAVORA_CAPTURE_DISPLAY, else the
// session's ($DISPLAY, given as the empty name).
QString captureDisplayName();
// Where the virtual extended display lies while a cast captures it; empty otherwise.
QRect captureVirtualDisplayRect();

}  // namespace kavora
