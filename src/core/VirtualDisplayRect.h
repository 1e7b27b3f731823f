#pragma once
// Where the virtual extended display lies on the X screen while a cast captures it (root-window
// pixels; empty otherwise). Stored by the screen capture beside setVirtualDisplayID, read by
// remote control to map the receiver's coordinates onto that display.
#include <QRect>

namespace kavora::KavoraGlobal {

void setVirtualDisplayRect(const QRect& rect);
QRect getVirtualDisplayRect();

}  // namespace kavora::KavoraGlobal
