#include "byom/BYOMManager.h"

#include "byom/NullBYOMManager.h"
#include "core/Logger.h"

namespace kavora {

BYOMManager& BYOMManager::getInstance() {
    static NullBYOMManager* manager = [] {
        KVLogWarn("no camera bridge: no virtual camera or microphone");
        return new NullBYOMManager;  // lives to the end of the process, like a bridge would
    }();
    return *manager;
}

}  // namespace kavora
