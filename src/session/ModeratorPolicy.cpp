/*
 * Turns a snapshot of session values into one decision, by checks that run in a fixed order before
 * a switch over the receiver's mode. The button functions decide what a press does; when that is a
 * request, the reply and time-out functions later find its kind again from the identifier of the
 * last tip, through the same table. Nothing is kept between calls, so withdrawals and window
 * states have to be passed in each time.
 */
#include "session/ModeratorPolicy.h"

#include "widgets/WidgetNotifications.h"

namespace kavora {
namespace {

using Action = ModeratorDecision::Action;

// The rows must stay in the order of the ModeratorRequest enumerators, because requestInfo() uses
// the enumerator as index: FullScreen is 2 and so reads the third row. Cast and FileShare both
// send 7, so that number alone does not tell the kinds apart; the identifier does.
const ModeratorRequestInfo kRequests[] = {
    {ModeratorRequest::Cast, 7, kCastInitiativeRequest, kIniativeCancelRequestCast, "cast_timeout",
     1},
    {ModeratorRequest::Preview, 9, kIfpInitiativeRequest, kIniativeCancelRequestIfp, "cast_timeout",
     2},
    {ModeratorRequest::FullScreen, 8, kCastInitiativeFullScreen, kIniativeCancelFullScreen,
     "cast_timeout", 0},
    {ModeratorRequest::FileShare, 7, kFilrEdoreInitiativeRequest, kIniativeCancelRequestFilrEdore,
     "filrEdore_timeout", 3},
};

ModeratorDecision nothing() {
    return {};
}

// The default kind is only a filler for actions that carry no request, but operator== compares it
// too, so a changed default makes otherwise equal decisions differ.
ModeratorDecision act(Action action, ModeratorRequest request = ModeratorRequest::Cast) {
    return {action, request, {}};
}

ModeratorDecision forbid(const char* identifier) {
    return {Action::Tip,
            ModeratorRequest::Cast,
            {QStringLiteral("Master_Forbid"), QStringLiteral("ConfirmButton"),
             QString::fromLatin1(identifier)}};
}

ModeratorTip confirmTip(const char* text, const char* identifier) {
    return {QString::fromLatin1(text), QStringLiteral("ConfirmButton"),
            QString::fromLatin1(identifier)};
}

}  // namespace

const ModeratorRequestInfo& requestInfo(ModeratorRequest kind) {
    return kRequests[static_cast<int>(kind)];
}

std::optional<ModeratorRequest> requestForIdentifier(const QString& identifier) {
    for (const ModeratorRequestInfo& info : kRequests)
        if (identifier == QLatin1String(info.identifier)) return info.kind;
    return std::nullopt;
}

namespace ModeratorPolicy {

ModeratorDecision castButton(const ModeratorSnapshot& s) {
    // An open preview blocks the cast before the channel or the mode is looked at.
    if (s.previewOpen)
        return {Action::Tip, ModeratorRequest::Cast,
                confirmTip("ForbidIFPWithCast", "forbid_ifpWithCast")};
    if (!s.sessionControl) return act(Action::Authorize, ModeratorRequest::Cast);
    switch (s.castMode) {
        case 0:
            return forbid("cast_forbid");
        case 1:
            return act(Action::Start);
        case 2:
            return act(Action::Request, ModeratorRequest::Cast);
        case 4:
            return act(Action::EnterWaitingRoom);
        default:
            return nothing();
    }
}

// The order matters: a visible tip swallows the press, and an open preview is brought to the front
// whatever the mode says. hardCodeState blocks only at exactly 0, so the initial -1 (never
// reported) passes. With mirrorMode 3 the result is Request, or Start in safe mode.
ModeratorDecision previewButton(const ModeratorSnapshot& s) {
    if (s.tipVisible) return nothing();
    if (s.previewOpen) return act(Action::FrontPreview);
    if (!s.sessionControl) return act(Action::Authorize, ModeratorRequest::Preview);
    if (s.hardCodeState == 0)
        return {Action::Tip, ModeratorRequest::Preview,
                confirmTip("IfpExitAbnormalTips", "IfpForbid_forbid_hardCode")};
    switch (s.mirrorMode) {
        case 0:
            return forbid("cast_forbid");
        case 1:
        case 2:
            return act(Action::Start);
        case 3:
            return s.safeMode ? act(Action::Start)
                              : act(Action::Request, ModeratorRequest::Preview);
        default:
            return nothing();
    }
}

ModeratorDecision fullScreen(const ModeratorSnapshot& s) {
    switch (s.castMode) {
        case 0:
            return forbid("fullScreen_forbid");
        case 1:
        case 4:
        // The three modes differ only on the way in. Leaving full screen (castState 2) never asks,
        // even in mode 2; from a window (castState 1) mode 2 asks while 1 and 4 start at once. Any
        // other castState does nothing.
        case 2:
            if (s.castState == 2) return act(Action::ExitFullScreen);
            if (s.castState != 1) return nothing();
            return s.castMode == 2 ? act(Action::Request, ModeratorRequest::FullScreen)
                                   : act(Action::Start);
        default:
            return nothing();
    }
}

// File sharing follows castMode, not mirrorMode, and safe mode spares the question in mode 2. The
// waiting-room mode 4 falls to the default and does nothing.
ModeratorDecision fileShare(const ModeratorSnapshot& s) {
    if (s.filePickerVisible) return nothing();
    if (!s.sessionControl) return act(Action::Authorize, ModeratorRequest::FileShare);
    switch (s.castMode) {
        case 2:
            return s.safeMode ? act(Action::Start)
                              : act(Action::Request, ModeratorRequest::FileShare);
        case 1:
            return act(Action::Start);
        case 0:
            return forbid("filrEdore_forbid");
        default:
            return nothing();
    }
}

// Only an approval (1) depends on the identifier and the withdrawal. A rejection (0) or time-out
// (2) gives the same tip for every kind, and an unknown value gives an empty outcome.
ReplyOutcome replyCastRequest(std::int64_t value, const QString& lastIdentifier,
                              bool cancelledKind) {
    switch (value) {
        case 1: {
            const std::optional<ModeratorRequest> kind = requestForIdentifier(lastIdentifier);
            // An approval after the user withdrew that request is not acted on.
            if (!kind || cancelledKind) return {};
            return {kind, std::nullopt};
        }
        case 0:
            return {std::nullopt, confirmTip("Master_Reject", "cast_rejected")};
        case 2:
            return {std::nullopt, confirmTip("Master_Timeout", "cast_timeout")};
        default:
            return {};
    }
}

// Without session control the tip comes at once, whatever identifier was last shown. Otherwise it
// shows only while the request is still open: a Preview request whose window already exists, or
// one the user withdrew, ends silently.
std::optional<ModeratorTip> requestTimedOut(const TimeoutSnapshot& s) {
    if (!s.sessionControl) return confirmTip("Master_Timeout", "v3_auth_timeout");
    const std::optional<ModeratorRequest> kind = requestForIdentifier(s.lastIdentifier);
    if (!kind) return std::nullopt;
    bool shows = false;
    switch (*kind) {
        case ModeratorRequest::Cast:
            shows = !s.casting && !s.cancelCast;
            break;
        case ModeratorRequest::Preview:
            shows = !s.previewWindow && !s.cancelIfp;
            break;
        case ModeratorRequest::FullScreen:
            shows = s.castState == 1 && !s.cancelFullScreen;
            break;
        case ModeratorRequest::FileShare:
            shows = !s.cancelShareFile;
            break;
    }
    if (!shows) return std::nullopt;
    return ModeratorTip{QStringLiteral("Master_Timeout"), QStringLiteral("ConfirmButton"),
                        QString::fromLatin1(requestInfo(*kind).timeoutIdentifier)};
}

// The missing recording permission wins over the setting. The texts are compared exactly, so an
// empty value or "True" ends in Ignore rather than Ask.
InviteAnswer inviteCast(bool mayRecordScreen, const QString& autoAccept) {
    if (!mayRecordScreen) return InviteAnswer::Refuse;
    if (autoAccept == QLatin1String("true")) return InviteAnswer::Accept;
    if (autoAccept == QLatin1String("false")) return InviteAnswer::Ask;
    return InviteAnswer::Ignore;
}

// 9 is the requestCast value of the Preview row in kRequests; a refusal of another type, or with
// no preview open, has no effect here.
bool refusesSafeModePreview(std::int64_t value, std::int64_t castType, bool previewOpen) {
    return value == 0 && castType == 9 && previewOpen;
}

}  // namespace ModeratorPolicy
}  // namespace kavora
