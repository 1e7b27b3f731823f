/*
 * Runs one authorization helper at a time and turns its statuses into a started action or a tip.
 * v3_StartAuthPack replaces the previous helper and binds the request's kind into the status
 * callback, which leads to authStatusChanged. A verdict there first stops the request timer and
 * clears the cancel mark, then acts through the session's cast control, file sharing or view.
 */
#include "session/SessionAuthorization.h"

#include "core/KavoraGlobal.h"
#include "core/Logger.h"
#include "platform/MainQueue.h"
#include "session/CastControl.h"
#include "session/ConnectedSession.h"
#include "session/FileSharing.h"
#include "session/ModeratorPolicy.h"
#include "session/ModeratorRules.h"
#include "session/SessionView.h"

namespace kavora {
namespace {

// An unknown kind gives none, and authStatusChanged then ignores its statuses after logging them.
std::optional<ModeratorRequest> requestOfKind(int kind) {
    switch (kind) {
        case 1:
            return ModeratorRequest::Cast;
        case 2:
            return ModeratorRequest::Preview;
        case 3:
            return ModeratorRequest::FileShare;
        default:
            return std::nullopt;
    }
}

}  // namespace

SessionAuthorization::SessionAuthorization(ConnectedSession& session, MakeHelper make)
    : session_(session), make_(std::move(make)) {
    if (!make_) make_ = [](const Device& device) { return std::make_unique<AuthHelper>(device); };
}

// Status callbacks hold their own copy of this flag's pointer, so one that runs later sees false
// and returns before it touches the destroyed object.
SessionAuthorization::~SessionAuthorization() {
    *alive_ = false;
}

// A helper may be the one calling: it goes once the current call has returned.
void SessionAuthorization::dropHelper() {
    if (!mAuthHelper_) return;
    // The queued lambda has to be copyable, so ownership moves to a shared pointer; the helper
    // lives until the last copy of that lambda is gone.
    std::shared_ptr<AuthHelper> old(std::move(mAuthHelper_));
    old->setMonitorCallback({});
    MainQueue::async([old] {});
}

// The session and the receiver are checked before the old helper is dropped, so a call that cannot
// start leaves the current helper in place.
void SessionAuthorization::v3_StartAuthPack(int kind) {
    if (session_.isEnded()) return;
    const DevicePtr device = KavoraGlobal::getChoseDevice();
    if (!device) {
        KVLogError("no receiver to ask for authorization");
        return;
    }
    dropHelper();
    mAuthHelper_ = make_(*device);
    mAuthHelper_->startAuthCheck();
    // The socket reports on later turns of the event loop: nothing is missed by setting it now.
    mAuthHelper_->setMonitorCallback([this, kind, alive = alive_](int status) {
        if (*alive) authStatusChanged(kind, status);
    });
}

// There is a single helper, so the kind is not needed. It is only told to stop and stays owned
// until the next start or endAuthorization.
void SessionAuthorization::v3_StopAuthPack(int) {
    if (mAuthHelper_) mAuthHelper_->stopAuthCheck();
}

void SessionAuthorization::authStatusChanged(int kind, int status) {
    KVLogInfo("[{}]--> {}", kind, AuthHelper::statusName(status));
    if (session_.isEnded()) return;
    const std::optional<ModeratorRequest> request = requestOfKind(kind);
    if (!request) return;
    ModeratorRules& moderator = session_.moderator();
    SessionView& view = session_.view();
    auto tip = [&view](const char* text, const char* identifier) {
        // The authorization's verdicts leave the request window as it is.
        view.showTip(QString::fromLatin1(text), QStringLiteral("ConfirmButton"),
                     QString::fromLatin1(identifier));
    };
    switch (status) {
        case AuthHelper::AUTH_ALLOW: {
            // Read before clearCancel wipes the mark; in the other order a withdrawn request would
            // start its action. Wiping it keeps an old cancel from blocking the next request of
            // the same kind.
            const bool withdrawn = moderator.isCancelled(*request);
            session_.stopInteractionTipWindowTimer();
            moderator.clearCancel(*request);
            if (withdrawn) {
                KVLogInfo("[{}] allowed after the user's cancel: nothing to do", kind);
                return;
            }
            view.closeTipWindow();
            if (*request == ModeratorRequest::Cast) {
                session_.castControl().startCastOperator(1);
            } else if (*request == ModeratorRequest::Preview) {
                session_.castControl().startIfpOperator();
            } else {
                session_.fileSharing().shareFileItemsPack();
            }
            return;
        }
        case AuthHelper::AUTH_DENY:
            session_.stopInteractionTipWindowTimer();
            moderator.clearCancel(*request);
            tip("Master_Reject", kind == 1   ? "cast_rejected"
                                 : kind == 2 ? "ifp_rejected"
                                             : "filrEdore_rejected");
            return;
        case AuthHelper::AUTH_TIMEOUT:
            session_.stopInteractionTipWindowTimer();
            moderator.clearCancel(*request);
            tip("Master_Timeout", kind == 1 ? "cast_timeout" : "v3_auth_timeout");
            return;
        default:
            return;  // connected, asking its operator, cancelled: nothing further
    }
}

}  // namespace kavora
