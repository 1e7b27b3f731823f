/*
 * Logs a warning the first time one of these placeholder actions is asked for, and otherwise does
 * nothing.
 */
#include "session/NullSessionParts.h"

#include <atomic>

#include "core/Logger.h"

namespace kavora {
namespace {

// exchange() sets the flag and returns its old value in one step, so even with concurrent callers
// just one logs. Each caller passes its own static flag, which gives one line per feature for the
// whole process, not per session or object.
void notBuilt(std::atomic<bool>& told, const char* what) {
    if (!told.exchange(true)) KVLogWarn("{} not built yet", what);
}

}  // namespace

void NullModeratorRules::enterWaitingRoomStatePack() {
    static std::atomic<bool> told{false};
    notBuilt(told, "the waiting room");
}

void NullAuthorizationSession::v3_StartAuthPack(int) {
    static std::atomic<bool> told{false};
    notBuilt(told, "the authorization session");
}

void NullFileSharing::shareFileItemsPack() {
    static std::atomic<bool> told{false};
    notBuilt(told, "file sharing");
}

void NullFileSharing::showReceiveFileWindow(const QString&, const QString&, const QString&) {
    static std::atomic<bool> told{false};
    notBuilt(told, "receiving a file");
}

void NullFileSharing::collectReceiverLog() {
    static std::atomic<bool> told{false};
    notBuilt(told, "the receiver's log collection");
}

}  // namespace kavora
