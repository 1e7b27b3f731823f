#include "byom/BYOMManager.h"

#include "byom/ByomBridgeManager.h"
#include "byom/ByomController.h"
#include "core/Logger.h"

namespace kavora {

BYOMManager& BYOMManager::getInstance() {
    // Kept to the end of the process; the controller is made first, so it outlives the manager.
    static ByomBridgeManager manager(ByomController::getInstance(), [] {
        KVLogWarn("camera bridge: no virtual camera or microphone feed on this machine");
        return std::make_unique<ByomMediaFeeds>();
    }());
    return manager;
}

}  // namespace kavora
