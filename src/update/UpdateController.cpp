// Stand-in until the updater is built: no check is made and nothing is posted.
#include "update/UpdateController.h"

#include <atomic>

#include "core/Logger.h"

namespace kavora {
namespace {

void tellNotBuilt() {
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) KVLogWarn("updater not built yet: no update check");
}

class UnbuiltUpdateController final : public UpdateController {
public:
    void getSoftwareUpdate(int) override { tellNotBuilt(); }
    void UpdateSoftware() override { tellNotBuilt(); }
};

}  // namespace

std::unique_ptr<UpdateController> makeUpdateController() {
    return std::make_unique<UnbuiltUpdateController>();
}

}  // namespace kavora
