#include "session/SessionModerator.h"

#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "platform/UserDefaults.h"
#include "session/CastControl.h"
#include "session/ConnectedSession.h"
#include "session/FileSharing.h"
#include "session/SessionControlMessages.h"
#include "session/SessionView.h"
#include "widgets/MasterControlRequestWindowController.h"

namespace kavora {
namespace {

bool hasSessionControl() {
    return KavoraGlobal::getServerVersionCode() != 0;
}

}  // namespace

SessionModerator::SessionModerator(ConnectedSession& session) : session_(session) {
    inviteTimer_.setSingleShot(true);
    inviteTimer_.setTimerType(Qt::PreciseTimer);
    connect(&inviteTimer_, &QTimer::timeout, this, [this] { closeRequestInteractionTipWindow(); });
}

bool SessionModerator::isCancelled(ModeratorRequest kind) const {
    return cancelled_[static_cast<std::size_t>(kind)];
}

void SessionModerator::clearCancel(ModeratorRequest kind) {
    cancelled_[static_cast<std::size_t>(kind)] = false;
}

void SessionModerator::showTip(const ModeratorTip& tip) {
    session_.creatWarnWindow(tip.text, tip.button, tip.identifier);
}

// The pending request.

void SessionModerator::replyCastRequest(std::int64_t value) {
    if (session_.isEnded()) return;
    session_.stopInteractionTipWindowTimer();
    const QString identifier = session_.view().tipIdentifier();
    const std::optional<ModeratorRequest> kind = requestForIdentifier(identifier);
    const bool cancelled = kind && isCancelled(*kind);
    cancelled_ = {};
    const ModeratorPolicy::ReplyOutcome outcome =
        ModeratorPolicy::replyCastRequest(value, identifier, cancelled);
    if (value == 1 && cancelled)
        KVLogInfo("<identifier:{}> approved after the user's cancel: nothing to do", identifier);
    if (outcome.approved) {
        session_.view().closeTipWindow();
        KVLogInfo("<identifier:{}> masterConWarnWindow close!", identifier);
        approve(*outcome.approved);
    } else if (outcome.tip) {
        showTip(*outcome.tip);
    }
}

void SessionModerator::approve(ModeratorRequest kind) {
    switch (kind) {
        case ModeratorRequest::Cast:
            session_.castControl().startCastOperator(1);
            break;
        case ModeratorRequest::Preview:
            session_.castControl().startIfpOperator();
            break;
        case ModeratorRequest::FullScreen:
            break;
        case ModeratorRequest::FileShare:
            session_.fileSharing().shareFileItemsPack();
            break;
    }
}

void SessionModerator::closeInteractionTipWindow() {
    if (session_.isEnded()) return;
    ModeratorPolicy::TimeoutSnapshot s;
    s.sessionControl = hasSessionControl();
    s.casting = session_.castControl().isMirroring();
    s.previewWindow = KavoraGlobal::getIsHostPreview();
    s.castState = KavoraGlobal::getCastState();
    s.cancelCast = isCancelled(ModeratorRequest::Cast);
    s.cancelIfp = isCancelled(ModeratorRequest::Preview);
    s.cancelFullScreen = isCancelled(ModeratorRequest::FullScreen);
    s.cancelShareFile = isCancelled(ModeratorRequest::FileShare);
    s.lastIdentifier = session_.view().tipIdentifier();
    if (const std::optional<ModeratorTip> tip = ModeratorPolicy::requestTimedOut(s)) showTip(*tip);
}

void SessionModerator::iniativeCancelRequest(const QString& identifier) {
    if (session_.isEnded()) return;
    const std::optional<ModeratorRequest> kind = requestForIdentifier(identifier);
    if (!kind) return;
    session_.stopInteractionTipWindowTimer();
    cancelled_[static_cast<std::size_t>(*kind)] = true;
    if (hasSessionControl() || *kind == ModeratorRequest::FullScreen) {
        session_.sendSessionMessage(SessionMessages::cancelCastRequest());
    } else {
        session_.authorization().v3_StopAuthPack(requestInfo(*kind).authorizationKind);
    }
}

// Invitations.

bool SessionModerator::isInvitationShown() const {
    return session_.view().requestWindowIdentifier() == QLatin1String(kCastServerInviteCast);
}

void SessionModerator::inviteCast(const QString& text) {
    if (session_.isEnded()) return;
    // Stored as "true" at start when absent; until then that is what it means.
    const QString key = QString::fromLatin1(kKavoraMacClientAutoAccept);
    const UserDefaults& defaults = UserDefaults::standard();
    const QString autoAccept =
        defaults.hasStoredValue(key) ? defaults.stringForKey(key) : QStringLiteral("true");
    switch (ModeratorPolicy::inviteCast(session_.castControl().screenRecordingJudgePack(),
                                        autoAccept)) {
        case ModeratorPolicy::InviteAnswer::Refuse:
            session_.sendSessionMessage(SessionMessages::replyCastInvite(0));
            break;
        case ModeratorPolicy::InviteAnswer::Accept:
            session_.view().closeSettingsMenu();
            session_.sendSessionMessage(SessionMessages::replyCastInvite(1));
            confirmInviteCast();
            break;
        case ModeratorPolicy::InviteAnswer::Ask:
            session_.view().closeTipWindow();
            // The receiver's text fills the placeholder; it is never read as a format.
            session_.view().showRequestWindow(
                localizedFormat(QStringLiteral("Master_InviteCastText"), {text}),
                QString::fromLatin1(kCastServerInviteCast));
            inviteTimer_.start(static_cast<int>(Timings::current().interactionTipTimeout));
            break;
        case ModeratorPolicy::InviteAnswer::Ignore:
            KVLogInfo("auto-accept is \"{}\": the invitation stays unanswered", autoAccept);
            break;
    }
}

void SessionModerator::confirmInviteCast() {
    if (session_.isEnded()) return;
    inviteTimer_.stop();
    CastControl& cast = session_.castControl();
    cast.createCastViewController();
    if (KavoraGlobal::getIsHostPreview()) session_.closePreviewWindows();
    session_.setIsInviteCast(true);
    cast.startCastOperator(1);
}

void SessionModerator::cancelInviteCast() {
    inviteTimer_.stop();
}

void SessionModerator::closeRequestInteractionTipWindow() {
    if (session_.isEnded() || !isInvitationShown()) return;
    session_.view().closeRequestWindow();
    session_.view().restoreRequestWindowTitles();
    if (!session_.castControl().isMirroring())
        session_.sendSessionMessage(SessionMessages::replyCastInvite(2));
}

void SessionModerator::cancelCastInvite() {
    if (session_.isEnded() || !isInvitationShown()) return;
    session_.view().closeRequestWindow();
    session_.view().restoreRequestWindowTitles();
    inviteTimer_.stop();
}

void SessionModerator::closeRequestWindow() {
    session_.view().closeRequestWindow();
}

void SessionModerator::stopRequestInteractionTipWindowTimer() {
    inviteTimer_.stop();
}

// The safe-mode refusal.

void SessionModerator::replySafeModeCastRequest(std::int64_t value, std::int64_t castType) {
    if (session_.isEnded()) return;
    if (!ModeratorPolicy::refusesSafeModePreview(value, castType, KavoraGlobal::getIsHostPreview()))
        return;
    session_.closePreviewWindows();
    showTip({QStringLiteral("Master_Reject"), QStringLiteral("ConfirmButton"),
             QStringLiteral("safeMode_ifpDeny")});
}

// The waiting room.

void SessionModerator::enterWaitingRoomStatePack() {
    if (session_.isEnded()) return;
    KavoraGlobal::setIsWaitingRoomState(true);
    session_.sendSessionMessage(SessionMessages::requestCast(7));
    session_.castControl().showCastViewController();
    KVLogInfo("<enterWaitingRoomStatePack> change view");
    updateWaitingRoomRelateUI(true);
}

void SessionModerator::exitWaitingRoomStatePack(int notice) {
    KavoraGlobal::setIsWaitingRoomState(false);
    if (notice != 0 || session_.isEnded()) return;
    session_.sendSessionMessage(SessionMessages::exitWait());
    session_.view().showSessionView();
    KVLogInfo("<exitWaitingRoomStatePack> change view");
}

void SessionModerator::updateWaitingRoomRelateUI(bool waiting) {
    session_.castControl().setCastScreenWaitingRoom(waiting);
}

}  // namespace kavora
