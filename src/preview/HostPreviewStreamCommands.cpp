/*
 * Stateless mappings: a command number becomes the bytes to send, and a watchdog result becomes
 * the window's next step.
 */
#include "preview/HostPreviewStreamCommands.h"

namespace kavora {

QByteArray tvMirrorCommand(int command) {
    if (command == 1) return "TVMirrorStart\r\n0\r\n";
    if (command == 0) return "TVMirrorStop\r\n0\r\n";
    return {};
}

FirstFrameAction firstFrameAction(long result, bool safeMode) {
    switch (result) {
        case 0:
            return FirstFrameAction::AllowControl;
        case 1:
        case 2:
            // Safe mode only suppresses the resend; a later -1 still closes the window.
            return safeMode ? FirstFrameAction::Nothing : FirstFrameAction::ResendStart;
        case -1:
            return FirstFrameAction::CloseWindow;
        default:
            return FirstFrameAction::Nothing;
    }
}

}  // namespace kavora
