#pragma once
// What the moderator's rules make of the user's actions, the receiver's answers and the time
// limits, as pure functions of a snapshot of the session's values: no window, socket or timer
// here. The session (ConnectedSession, SessionModerator) gathers the snapshot, asks, and does
// what the decision says.
//
// The rule values come from the receiver's heartbeat answers: castMode 0 forbidden, 1 free,
// 2 ask first, 4 waiting room, anything else does nothing; mirrorMode 0 forbidden, 1 and 2
// free, 3 ask first (not in safe mode), above 3 nothing; castState 1 a window, 2 full screen.
#include <QString>
#include <cstdint>
#include <optional>

namespace kavora {

// The four kinds of request that may wait for the moderator.
enum class ModeratorRequest { Cast, Preview, FullScreen, FileShare };

// A request kind's fixed values.
struct ModeratorRequestInfo {
    ModeratorRequest kind;
    int requestCast;         // the requestCast value sent
    const char* identifier;  // the request tip's button identifier
    const char* cancelNotification;
    const char* timeoutIdentifier;  // of the 11 s time-out tip
    int authorizationKind;          // 0: the authorization session is never asked
};
const ModeratorRequestInfo& requestInfo(ModeratorRequest kind);
// The kind whose request identifier this is; none for any other identifier.
std::optional<ModeratorRequest> requestForIdentifier(const QString& identifier);

// A tip of the shared tip window: text key, button-title key, button identifier.
struct ModeratorTip {
    QString text;
    QString button;
    QString identifier;
    bool operator==(const ModeratorTip&) const = default;
};

struct ModeratorDecision {
    enum class Action {
        Nothing,
        Start,             // the action itself (cast, preview, requestCast 8, file picker)
        Request,           // send requestCast, show the request tip, start the 11 s limit
        Authorize,         // no session-control channel: the authorization session and the tip
        Tip,               // a forbidding tip
        EnterWaitingRoom,  // castMode 4
        ExitFullScreen,    // castState 2: exitFullscreen
        FrontPreview,      // the open preview's window to the front
    };
    Action action = Action::Nothing;
    ModeratorRequest request = ModeratorRequest::Cast;  // for Request and Authorize
    ModeratorTip tip;                                   // for Tip
    bool operator==(const ModeratorDecision&) const = default;
};

// The session's values the decisions read.
struct ModeratorSnapshot {
    bool tipVisible = false;
    bool sessionControl = true;  // server version code 1
    bool previewOpen = false;
    bool filePickerVisible = false;
    bool safeMode = false;
    std::int64_t castMode = 1;
    std::int64_t mirrorMode = 1;
    std::int64_t castState = 1;
    std::int64_t hardCodeState = -1;  // -1: never reported
};

namespace ModeratorPolicy {

// The Cast button after the tip check, the screen-capture gate and the new casting screen.
ModeratorDecision castButton(const ModeratorSnapshot& s);
ModeratorDecision previewButton(const ModeratorSnapshot& s);
// The casting screen's full-screen control; Start sends requestCast 8 without a tip. With a
// request (castMode 2) the tip shows first, then requestCast 8 goes out.
ModeratorDecision fullScreen(const ModeratorSnapshot& s);
// The session screen's file-share button (the casting screen's refuses in the waiting room
// before it asks).
ModeratorDecision fileShare(const ModeratorSnapshot& s);

// The receiver's replyCastRequest, with the identifier of the tip last shown (visible or not)
// and whether the user had cancelled the request of that kind.
struct ReplyOutcome {
    std::optional<ModeratorRequest> approved;  // the action to run
    std::optional<ModeratorTip> tip;
    bool operator==(const ReplyOutcome&) const = default;
};
ReplyOutcome replyCastRequest(std::int64_t value, const QString& lastIdentifier,
                              bool cancelledKind);

// The 11 s limit of a pending request ran out.
struct TimeoutSnapshot {
    bool sessionControl = true;
    bool casting = false;        // a cast runs
    bool previewWindow = false;  // a preview window exists
    std::int64_t castState = 1;
    bool cancelCast = false, cancelIfp = false, cancelFullScreen = false, cancelShareFile = false;
    QString lastIdentifier;
};
std::optional<ModeratorTip> requestTimedOut(const TimeoutSnapshot& s);

// What an invitation (inviteCast) does before the user sees anything.
enum class InviteAnswer { Refuse, Accept, Ask, Ignore };
InviteAnswer inviteCast(bool mayRecordScreen, const QString& autoAccept);

// The receiver's replySafeModeCastRequest: whether it closes the open preview with a tip.
bool refusesSafeModePreview(std::int64_t value, std::int64_t castType, bool previewOpen);

}  // namespace ModeratorPolicy

}  // namespace kavora
