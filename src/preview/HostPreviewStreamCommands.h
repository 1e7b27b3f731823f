#pragma once
// Starting and stopping the receiver's screen stream from a receiver-screen window, and what the
// window does with each result of the decoder's first-frame watchdog.
#include <QByteArray>

namespace kavora {

// 1: "TVMirrorStart", 0: "TVMirrorStop"; each with the field 0 and no empty line after it.
// Any other value: empty (nothing to send).
QByteArray tvMirrorCommand(int command);

enum class FirstFrameAction {
    AllowControl,  // 0: the stream's codec configuration arrived
    ResendStart,   // 1, 2: a tick without a picture, outside safe mode
    CloseWindow,   // -1: the third tick without a picture; the watchdog has stopped
    Nothing,
};

FirstFrameAction firstFrameAction(long result, bool safeMode);

}  // namespace kavora
