/*
 * Hands out the one shared instance of this tip window.
 */
#include "widgets/OtherTipWindowController.h"

namespace kavora {

OtherTipWindowController* OtherTipWindowController::sharedOtherTipWindow() {
    return sharedWindow<OtherTipWindowController>();
}

}  // namespace kavora
