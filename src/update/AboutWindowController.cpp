// Stand-in until the updater is built: an About window that shows nothing.
#include "update/AboutWindowController.h"

#include "core/Logger.h"

namespace kavora {
namespace {

class UnbuiltAboutWindowController final : public AboutWindowController {
public:
    void showWindow() override { KVLogWarn("About window not built yet"); }
};

}  // namespace

AboutWindowController& AboutWindowController::sharedInteractionTipWindow() {
    static UnbuiltAboutWindowController controller;
    return controller;
}

}  // namespace kavora
