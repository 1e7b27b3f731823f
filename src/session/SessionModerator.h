#pragma once
// The moderator's rules as a session runs them (its ModeratorRules): the receiver's answer to
// the pending request, the request's 11 s limit and the user's withdrawal with the cancel flag
// of each kind, the receiver's invitations (answered at once with auto-accept "true", else asked
// in the request window for 11 s), the waiting room and the safe-mode refusal. The decisions are
// ModeratorPolicy's; this part gathers the session's values and carries them out through the
// session, its view and its parts. Main thread only; nothing acts once the session has ended.
#include <QObject>
#include <QTimer>
#include <array>

#include "session/ModeratorRules.h"

namespace kavora {

class ConnectedSession;

class SessionModerator : public QObject, public ModeratorRules {
public:
    explicit SessionModerator(ConnectedSession& session);

    void replyCastRequest(std::int64_t value) override;
    void inviteCast(const QString& text) override;
    void cancelCastInvite() override;
    void replySafeModeCastRequest(std::int64_t value, std::int64_t castType) override;
    void enterWaitingRoomStatePack() override;
    void exitWaitingRoomStatePack(int notice) override;
    void updateWaitingRoomRelateUI(bool waiting) override;
    void closeInteractionTipWindow() override;
    void iniativeCancelRequest(const QString& identifier) override;
    void confirmInviteCast() override;
    void cancelInviteCast() override;
    void closeRequestWindow() override;
    void stopRequestInteractionTipWindowTimer() override;
    bool isCancelled(ModeratorRequest kind) const override;
    void clearCancel(ModeratorRequest kind) override;

    // The invitation's 11 s limit ran out (its timer's slot).
    void closeRequestInteractionTipWindow();
    const QTimer& requestInteractionTipWindowTimer() const { return inviteTimer_; }

private:
    // What an approval of this kind does.
    void approve(ModeratorRequest kind);
    bool isInvitationShown() const;
    void showTip(const ModeratorTip& tip);

    ConnectedSession& session_;
    QTimer inviteTimer_;
    std::array<bool, 4> cancelled_{};  // by ModeratorRequest
};

}  // namespace kavora
