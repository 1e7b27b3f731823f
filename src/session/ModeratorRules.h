#pragma once
// The moderator's side of a session: the answers to the requests to cast, preview, show full
// screen or share a file and their time limit, the user's withdrawals, the receiver's
// invitations, the waiting room, the safe-mode refusal and the request window. What each
// action does under the receiver's rules is ModeratorPolicy's. Main thread only.
#include <QString>
#include <cstdint>

#include "session/ModeratorPolicy.h"

namespace kavora {

class ModeratorRules {
public:
    virtual ~ModeratorRules() = default;
    virtual void replyCastRequest(std::int64_t value) = 0;
    virtual void inviteCast(const QString& text) = 0;
    virtual void cancelCastInvite() = 0;
    virtual void replySafeModeCastRequest(std::int64_t value, std::int64_t castType) = 0;
    virtual void enterWaitingRoomStatePack() = 0;
    // 0 tells the receiver (exitWait) and shows the session screen; any other value only clears
    // the state.
    virtual void exitWaitingRoomStatePack(int notice) = 0;
    // The casting screen takes on (true) or leaves the waiting-room look.
    virtual void updateWaitingRoomRelateUI(bool waiting) = 0;
    // The pending request's time limit ran out.
    virtual void closeInteractionTipWindow() = 0;
    // The tip window's button withdrew the request whose identifier it carried.
    virtual void iniativeCancelRequest(const QString& identifier) = 0;
    // The user accepted the invitation (the answer has gone out), or refused it.
    virtual void confirmInviteCast() = 0;
    virtual void cancelInviteCast() = 0;
    virtual void closeRequestWindow() = 0;
    virtual void stopRequestInteractionTipWindowTimer() = 0;
    // Whether the user withdrew the request of this kind since the last answer; the answers
    // clear it.
    virtual bool isCancelled(ModeratorRequest kind) const = 0;
    virtual void clearCancel(ModeratorRequest kind) = 0;
};

}  // namespace kavora
