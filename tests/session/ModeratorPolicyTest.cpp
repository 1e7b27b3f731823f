// The moderator's decisions as tables: each action under each rule value, the receiver's
// answers by the tip last shown, the request's time limit by the cancel flags, invitations.
#include <gtest/gtest.h>

#include "session/ModeratorPolicy.h"

using namespace kavora;
using Action = ModeratorDecision::Action;
using Kind = ModeratorRequest;

namespace {

// The tip stays empty. The kind matters for Request and Authorize; for the other actions the
// default Cast is a filler that expectDecision does not compare.
ModeratorDecision decision(Action action, Kind kind = Kind::Cast) {
    return {action, kind, {}};
}

// The button text is the same for every tip of the decision tables, so a row gives just the
// message key and the identifier.
ModeratorDecision tip(const char* text, const char* identifier) {
    return {Action::Tip,
            Kind::Cast,
            {QString::fromLatin1(text), QStringLiteral("ConfirmButton"),
             QString::fromLatin1(identifier)}};
}

// Tips carry no kind of their own: compare what shows.
void expectDecision(const ModeratorDecision& got, const ModeratorDecision& want) {
    EXPECT_EQ(got.action, want.action);
    if (want.action == Action::Tip) {
        EXPECT_EQ(got.tip, want.tip);
    } else {
        // An action other than Tip must bring an empty tip, so a text left over in the decision
        // fails the row.
        EXPECT_EQ(got.tip, ModeratorTip{});
    }
    // For Start, Nothing and the rest the request field is left out of the comparison, so the
    // policy may return whatever kind it likes there.
    if (want.action == Action::Request || want.action == Action::Authorize) {
        EXPECT_EQ(got.request, want.request);
    }
}

struct DecisionCase {
    const char* name;
    ModeratorSnapshot snapshot;
    ModeratorDecision expected;
};

// The other fields keep the defaults of ModeratorSnapshot. The rows rely on those defaults meaning
// an available channel and no open preview, since castMode 1 alone is expected to give Start.
ModeratorSnapshot castMode(std::int64_t mode) {
    ModeratorSnapshot s;
    s.castMode = mode;
    return s;
}

ModeratorSnapshot mirrorMode(std::int64_t mode, bool safe = false) {
    ModeratorSnapshot s;
    s.mirrorMode = mode;
    s.safeMode = safe;
    return s;
}

// Takes the snapshot by value, so a row can alter its own copy. The change is a plain function
// pointer, which a lambda converts to only if it captures nothing.
ModeratorSnapshot with(ModeratorSnapshot s, void (*change)(ModeratorSnapshot&)) {
    change(s);
    return s;
}

// By the names of the rows, state 1 is a cast in a window and state 2 a cast in full screen; other
// states are there to show that nothing happens.
ModeratorSnapshot fullScreenAt(std::int64_t mode, std::int64_t state) {
    ModeratorSnapshot s;
    s.castMode = mode;
    s.castState = state;
    return s;
}

}  // namespace

TEST(ModeratorPolicy, TheCastButton) {
    // The rows fix an order of precedence: an open preview first, then the missing channel, then
    // castMode. So castMode 0 without a channel gives Authorize and not the forbidding tip, and
    // the row with both conditions gives the preview's tip.
    const DecisionCase cases[] = {
        {"preview open, whatever the mode",
         with(castMode(1), [](ModeratorSnapshot& s) { s.previewOpen = true; }),
         tip("ForbidIFPWithCast", "forbid_ifpWithCast")},
        {"preview open wins over a missing channel",
         with(castMode(1),
              [](ModeratorSnapshot& s) {
                  s.previewOpen = true;
                  s.sessionControl = false;
              }),
         tip("ForbidIFPWithCast", "forbid_ifpWithCast")},
        {"no session-control channel: the authorization session decides, whatever castMode",
         with(castMode(0), [](ModeratorSnapshot& s) { s.sessionControl = false; }),
         decision(Action::Authorize, Kind::Cast)},
        {"castMode 0", castMode(0), tip("Master_Forbid", "cast_forbid")},
        {"castMode 1", castMode(1), decision(Action::Start)},
        {"castMode 2", castMode(2), decision(Action::Request, Kind::Cast)},
        {"castMode 3 is no rule", castMode(3), decision(Action::Nothing)},
        {"castMode 4", castMode(4), decision(Action::EnterWaitingRoom)},
        {"castMode 5", castMode(5), decision(Action::Nothing)},
        {"castMode -1", castMode(-1), decision(Action::Nothing)},
        {"safe mode does not skip the cast request",
         with(castMode(2), [](ModeratorSnapshot& s) { s.safeMode = true; }),
         decision(Action::Request, Kind::Cast)},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectDecision(ModeratorPolicy::castButton(c.snapshot), c.expected);
    }
}

TEST(ModeratorPolicy, ThePreviewButton) {
    // The rows that test a condition choose a mode that would answer differently. An open preview
    // is tried at mirrorMode 0, which would forbid, and hardCodeState 0 at mirrorMode 1, which
    // would start. The numbers differ from castMode: asking first is 3 here, while 2 starts at
    // once.
    const DecisionCase cases[] = {
        {"a tip shows", with(mirrorMode(1), [](ModeratorSnapshot& s) { s.tipVisible = true; }),
         decision(Action::Nothing)},
        {"a preview is open: its window comes forward",
         with(mirrorMode(0), [](ModeratorSnapshot& s) { s.previewOpen = true; }),
         decision(Action::FrontPreview)},
        {"no session-control channel",
         with(mirrorMode(0), [](ModeratorSnapshot& s) { s.sessionControl = false; }),
         decision(Action::Authorize, Kind::Preview)},
        {"hardCodeState 0 forbids even at mirrorMode 1",
         with(mirrorMode(1), [](ModeratorSnapshot& s) { s.hardCodeState = 0; }),
         tip("IfpExitAbnormalTips", "IfpForbid_forbid_hardCode")},
        {"hardCodeState never reported", mirrorMode(1), decision(Action::Start)},
        {"hardCodeState 1", with(mirrorMode(1), [](ModeratorSnapshot& s) { s.hardCodeState = 1; }),
         decision(Action::Start)},
        {"mirrorMode 0", mirrorMode(0), tip("Master_Forbid", "cast_forbid")},
        {"mirrorMode 2, view only", mirrorMode(2), decision(Action::Start)},
        {"mirrorMode 3", mirrorMode(3), decision(Action::Request, Kind::Preview)},
        {"mirrorMode 3 in safe mode opens without asking", mirrorMode(3, true),
         decision(Action::Start)},
        {"mirrorMode 4", mirrorMode(4), decision(Action::Nothing)},
        {"mirrorMode -1", mirrorMode(-1), decision(Action::Nothing)},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectDecision(ModeratorPolicy::previewButton(c.snapshot), c.expected);
    }
}

TEST(ModeratorPolicy, TheFullScreenControl) {
    // castMode is looked at before castState: 0 forbids in either state, and 1 and 4 act alike.
    // With 2, entering full screen asks first, but leaving it from state 2 goes ahead at once.
    const DecisionCase cases[] = {
        {"castMode 0", fullScreenAt(0, 1), tip("Master_Forbid", "fullScreen_forbid")},
        {"castMode 0 in full screen", fullScreenAt(0, 2),
         tip("Master_Forbid", "fullScreen_forbid")},
        {"free, in a window: requestCast 8 without a tip", fullScreenAt(1, 1),
         decision(Action::Start)},
        {"free, full screen", fullScreenAt(1, 2), decision(Action::ExitFullScreen)},
        {"free, castState 0", fullScreenAt(1, 0), decision(Action::Nothing)},
        {"waiting room, in a window", fullScreenAt(4, 1), decision(Action::Start)},
        {"waiting room, full screen", fullScreenAt(4, 2), decision(Action::ExitFullScreen)},
        {"ask first, in a window", fullScreenAt(2, 1), decision(Action::Request, Kind::FullScreen)},
        {"ask first, full screen: leaving needs no approval", fullScreenAt(2, 2),
         decision(Action::ExitFullScreen)},
        {"ask first, castState 3", fullScreenAt(2, 3), decision(Action::Nothing)},
        {"castMode 3", fullScreenAt(3, 1), decision(Action::Nothing)},
        {"castMode 7", fullScreenAt(7, 2), decision(Action::Nothing)},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectDecision(ModeratorPolicy::fullScreen(c.snapshot), c.expected);
    }
}

TEST(ModeratorPolicy, TheFileShareButton) {
    // Two rows differ from the cast button on the same input: castMode 2 in safe mode starts
    // without asking, where the cast still asks, and castMode 4 does nothing, where the cast
    // enters the waiting room.
    const DecisionCase cases[] = {
        {"the picker shows",
         with(castMode(1), [](ModeratorSnapshot& s) { s.filePickerVisible = true; }),
         decision(Action::Nothing)},
        {"no session-control channel",
         with(castMode(0), [](ModeratorSnapshot& s) { s.sessionControl = false; }),
         decision(Action::Authorize, Kind::FileShare)},
        {"castMode 2", castMode(2), decision(Action::Request, Kind::FileShare)},
        {"castMode 2 in safe mode",
         with(castMode(2), [](ModeratorSnapshot& s) { s.safeMode = true; }),
         decision(Action::Start)},
        {"castMode 1", castMode(1), decision(Action::Start)},
        {"castMode 0", castMode(0), tip("Master_Forbid", "filrEdore_forbid")},
        {"castMode 3", castMode(3), decision(Action::Nothing)},
        {"castMode 4: the waiting room has no file share", castMode(4), decision(Action::Nothing)},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectDecision(ModeratorPolicy::fileShare(c.snapshot), c.expected);
    }
}

TEST(ModeratorPolicy, TheKindsOfRequest) {
    struct Case {
        Kind kind;
        int requestCast;
        const char* identifier;
        const char* cancel;
        int authorization;
    };
    // Cast and file share both send requestCast 7, so that number cannot tell the kinds apart. The
    // identifier is different in each row, which is what lets requestForIdentifier() find the kind
    // again.
    const Case cases[] = {
        {Kind::Cast, 7, "cast_initiativeRequest", "iniativeCancelRequestCast", 1},
        {Kind::Preview, 9, "ifp_initiativeRequest", "iniativeCancelRequestIfp", 2},
        {Kind::FullScreen, 8, "cast_initiativeFullScreen", "iniativeCancelFullScreen", 0},
        {Kind::FileShare, 7, "filrEdore_initiativeRequest", "iniativeCancelRequestFilrEdore", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        const ModeratorRequestInfo& info = requestInfo(c.kind);
        EXPECT_EQ(info.requestCast, c.requestCast);
        // These are C strings, so EXPECT_STREQ compares the characters; EXPECT_EQ would compare
        // the two pointers.
        EXPECT_STREQ(info.identifier, c.identifier);
        EXPECT_STREQ(info.cancelNotification, c.cancel);
        EXPECT_EQ(info.authorizationKind, c.authorization);
        EXPECT_EQ(requestForIdentifier(QString::fromLatin1(c.identifier)), c.kind);
    }
    // An identifier that belongs to a tip but not to a request gives no kind, and the comparison
    // respects upper and lower case.
    EXPECT_EQ(requestForIdentifier(QStringLiteral("cast_timeout")), std::nullopt);
    EXPECT_EQ(requestForIdentifier(QStringLiteral("CAST_INITIATIVEREQUEST")), std::nullopt);
}

TEST(ModeratorPolicy, TheReceiversAnswerByTheTipLastShown) {
    const ModeratorTip rejected{"Master_Reject", "ConfirmButton", "cast_rejected"};
    const ModeratorTip timedOut{"Master_Timeout", "ConfirmButton", "cast_timeout"};
    // The outcome has two optional halves: the kind of request that may now go ahead, and the tip
    // to show. In these rows at most one of them is set.
    struct Case {
        std::int64_t value;
        const char* lastIdentifier;
        bool cancelled;
        ModeratorPolicy::ReplyOutcome expected;
    };
    // The value is looked at first: 1 approves, 0 rejects, 2 reports a time-out, and 3 and -1 do
    // nothing. The last identifier and the cancel flag decide about an approval; a rejection still
    // shows its tip after cancelling, as the row with cast_forbid and true has it.
    const Case cases[] = {
        {1, "cast_initiativeRequest", false, {Kind::Cast, std::nullopt}},
        {1, "ifp_initiativeRequest", false, {Kind::Preview, std::nullopt}},
        {1, "cast_initiativeFullScreen", false, {Kind::FullScreen, std::nullopt}},
        {1, "filrEdore_initiativeRequest", false, {Kind::FileShare, std::nullopt}},
        // The request tip is no longer the last one shown: nothing.
        {1, "cast_forbid", false, {}},
        {1, "", false, {}},
        // The user withdrew this request: the late approval is dropped.
        {1, "cast_initiativeRequest", true, {}},
        {1, "filrEdore_initiativeRequest", true, {}},
        // Rejections and time-outs carry the cast's identifiers whatever the kind.
        {0, "ifp_initiativeRequest", false, {std::nullopt, rejected}},
        {0, "cast_forbid", true, {std::nullopt, rejected}},
        {2, "filrEdore_initiativeRequest", false, {std::nullopt, timedOut}},
        {3, "cast_initiativeRequest", false, {}},
        {-1, "cast_initiativeRequest", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.value << " " << c.lastIdentifier << " " << c.cancelled);
        EXPECT_EQ(ModeratorPolicy::replyCastRequest(c.value, QString::fromLatin1(c.lastIdentifier),
                                                    c.cancelled),
                  c.expected);
    }
}

TEST(ModeratorPolicy, TheRequestsTimeLimitByTheCancelFlags) {
    using Snapshot = ModeratorPolicy::TimeoutSnapshot;
    // Starts from a default snapshot, sets the identifier and then applies the row's change, so a
    // row names just what differs from a request still waiting for its answer.
    auto at = [](const char* identifier, void (*change)(Snapshot&)) {
        Snapshot s;
        s.lastIdentifier = QString::fromLatin1(identifier);
        change(s);
        return s;
    };
    // The explicit return type gives an optional, as the expected column holds; none below is the
    // same type without a value.
    auto tipOf = [](const char* identifier) -> std::optional<ModeratorTip> {
        return ModeratorTip{"Master_Timeout", "ConfirmButton", QString::fromLatin1(identifier)};
    };
    const std::optional<ModeratorTip> none;
    struct Case {
        const char* name;
        Snapshot snapshot;
        std::optional<ModeratorTip> expected;
    };
    // Each kind looks at its own cancel flag and its own sign that the wish came true: a running
    // cast, a preview window, or castState 2 for full screen. File share has no such sign, so a
    // running cast does not hold back its tip. Preview and full screen use the identifier
    // cast_timeout.
    const Case cases[] = {
        {"cast", at("cast_initiativeRequest", [](Snapshot&) {}), tipOf("cast_timeout")},
        {"cast, cancelled", at("cast_initiativeRequest", [](Snapshot& s) { s.cancelCast = true; }),
         none},
        {"cast, another kind's flag set",
         at("cast_initiativeRequest", [](Snapshot& s) { s.cancelIfp = true; }),
         tipOf("cast_timeout")},
        {"cast, a cast runs by now",
         at("cast_initiativeRequest", [](Snapshot& s) { s.casting = true; }), none},
        {"preview", at("ifp_initiativeRequest", [](Snapshot&) {}), tipOf("cast_timeout")},
        {"preview, cancelled", at("ifp_initiativeRequest", [](Snapshot& s) { s.cancelIfp = true; }),
         none},
        {"preview, a window exists",
         at("ifp_initiativeRequest", [](Snapshot& s) { s.previewWindow = true; }), none},
        {"full screen", at("cast_initiativeFullScreen", [](Snapshot&) {}), tipOf("cast_timeout")},
        {"full screen, cancelled",
         at("cast_initiativeFullScreen", [](Snapshot& s) { s.cancelFullScreen = true; }), none},
        {"full screen, already full screen",
         at("cast_initiativeFullScreen", [](Snapshot& s) { s.castState = 2; }), none},
        {"file share", at("filrEdore_initiativeRequest", [](Snapshot&) {}),
         tipOf("filrEdore_timeout")},
        {"file share, cancelled",
         at("filrEdore_initiativeRequest", [](Snapshot& s) { s.cancelShareFile = true; }), none},
        {"file share while casting",
         at("filrEdore_initiativeRequest", [](Snapshot& s) { s.casting = true; }),
         tipOf("filrEdore_timeout")},
        {"another tip replaced the request", at("cast_rejected", [](Snapshot&) {}), none},
        {"no channel: the authorization's time-out, whatever the kind",
         at("ifp_initiativeRequest", [](Snapshot& s) { s.sessionControl = false; }),
         tipOf("v3_auth_timeout")},
    };
    // The name column goes into SCOPED_TRACE, so a failing row is reported by its case and not
    // just by the shared line of the check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ModeratorPolicy::requestTimedOut(c.snapshot), c.expected);
    }
}

TEST(ModeratorPolicy, InvitationsByPermissionAndAutoAccept) {
    using Answer = ModeratorPolicy::InviteAnswer;
    struct Case {
        bool mayRecord;
        const char* autoAccept;
        Answer expected;
    };
    // The permission is decided first: without it the three texts tried all give Refuse. With it,
    // "true" accepts and "false" asks, while an empty text, "1" and "TRUE" are ignored, so the
    // preference is compared exactly and not read as a truth value.
    const Case cases[] = {
        {true, "true", Answer::Accept},   {true, "false", Answer::Ask},
        {true, "TRUE", Answer::Ignore},  // the stored text as it stands
        {true, "", Answer::Ignore},       {true, "1", Answer::Ignore},
        {false, "true", Answer::Refuse},  // no capture: refused whatever the preference
        {false, "false", Answer::Refuse}, {false, "other", Answer::Refuse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mayRecord << " " << c.autoAccept);
        EXPECT_EQ(ModeratorPolicy::inviteCast(c.mayRecord, QString::fromLatin1(c.autoAccept)),
                  c.expected);
    }
}

TEST(ModeratorPolicy, TheSafeModeRefusalClosesOnlyAnOpenPreview) {
    // The other three calls each change one argument of this one, so all three conditions are
    // needed together. The 9 is the requestCast number that the table of kinds gives for a
    // preview; 7 belongs to cast and file share.
    EXPECT_TRUE(ModeratorPolicy::refusesSafeModePreview(0, 9, true));
    EXPECT_FALSE(ModeratorPolicy::refusesSafeModePreview(0, 9, false));
    EXPECT_FALSE(ModeratorPolicy::refusesSafeModePreview(1, 9, true));
    EXPECT_FALSE(ModeratorPolicy::refusesSafeModePreview(0, 7, true));
}
