// The stand-ins' bodies: what the user asked for is not built yet, and the log says so once.
#include "session/SessionSeams.h"

#include <atomic>

#include "core/Logger.h"

namespace kavora {
namespace {

// exchange returns the previous value, so only the first call that finds the flag false writes the
// line, even if calls overlap.
void notBuilt(std::atomic<bool>& told, const char* what) {
    if (!told.exchange(true)) KVLogWarn("{} not built yet", what);
}

}  // namespace

void CastControl::startCastOperator(int) {
    // The flag is static in each function, so each feature is reported once per process, whichever
    // object is asked. castButtonClickOperator in its base form calls this method too, and shares
    // its flag.
    static std::atomic<bool> told{false};
    notBuilt(told, "casting");
}

void CastControl::startIfpOperator() {
    static std::atomic<bool> told{false};
    notBuilt(told, "the receiver-screen preview");
}

void ModeratorRules::enterWaitingRoomStatePack() {
    static std::atomic<bool> told{false};
    notBuilt(told, "the waiting room");
}

// The kind is ignored, so a request of one kind silences the message for the others as well.
void AuthorizationSession::v3_StartAuthPack(int) {
    static std::atomic<bool> told{false};
    notBuilt(told, "the authorization session");
}

void FileSharing::filrEdoreButtonClickPack() {
    static std::atomic<bool> told{false};
    notBuilt(told, "file sharing");
}

void FileSharing::showReceiveFileWindow(const QString&, const QString&, const QString&) {
    static std::atomic<bool> told{false};
    notBuilt(told, "receiving a file");
}

void FileSharing::collectReceiverLog() {
    static std::atomic<bool> told{false};
    notBuilt(told, "the receiver's log collection");
}

}  // namespace kavora
