#include "byom/BYOMManager.h"

#include "byom/ByomBridgeManager.h"
#include "byom/ByomController.h"
#include "byom/ByomMicrophoneFeeds.h"
#include "core/Logger.h"

namespace kavora {

BYOMManager& BYOMManager::getInstance() {
    // Kept to the end of the process; the controller is made first, so it outlives the manager.
    static ByomBridgeManager manager(ByomController::getInstance(), [] {
        KVLogWarn("camera bridge: no virtual camera feed on this machine");
        return std::make_unique<ByomMicrophoneFeeds>();
    }());
    return manager;
}

}  // namespace kavora
