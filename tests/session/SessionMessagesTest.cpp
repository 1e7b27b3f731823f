// The session-control vocabulary without sockets: classification by keys, field reading and the
// messages the sender writes.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "core/KavoraGlobalJson.h"
#include "session/SessionControlMessages.h"

using namespace kavora;

namespace {

// Text that does not parse, or is not an object, gives an empty object. A slip in a test's JSON
// therefore looks like a message without keys.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

}  // namespace

TEST(SessionMessages, TheFirstKeyInTheOrderOfPriorityNamesTheMessage) {
    struct Case {
        const char* json;
        // Empty when no top-level key is known.
        std::optional<SessionMessageKind> kind;
    };
    // Rows with two known keys fix the ranking: replyHeartbeat wins over inviteCast although it is
    // written second, and cancelCastInvite wins over reportInfo. Rows with a key's name inside a
    // value show that values do not count.
    const Case cases[] = {
        {R"({"replyHeartbeat":3,"castMode":1})", SessionMessageKind::ReplyHeartbeat},
        {R"({"inviteCast":"x","replyHeartbeat":0})", SessionMessageKind::ReplyHeartbeat},
        {R"({"replyClientInfo":"N","deviceName":"replyHeartbeat"})",
         SessionMessageKind::ReplyClientInfo},
        {R"({"disconnectClient":"N"})", SessionMessageKind::DisconnectClient},
        {R"({"replyCastRequest":1})", SessionMessageKind::ReplyCastRequest},
        {R"({"inviteCast":"replyHeartbeat"})", SessionMessageKind::InviteCast},
        {R"({"cancelCastInvite":"N","reportInfo":"N"})", SessionMessageKind::CancelCastInvite},
        {R"({"reportInfo":"N"})", SessionMessageKind::ReportInfo},
        {R"({"replyExitFullscreen":"N"})", SessionMessageKind::ReplyExitFullscreen},
        {R"({"requestShareFile":"http://x/f"})", SessionMessageKind::RequestShareFile},
        {R"({"replySafeModeCastRequest":0})", SessionMessageKind::ReplySafeModeCastRequest},
        {R"({"ReplyHeartbeat":1})", std::nullopt},           // keys are case-sensitive
        {R"({"data":{"replyHeartbeat":1}})", std::nullopt},  // top level only
        {R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(classifySessionMessage(object(c.json)), c.kind);
    }
}

TEST(SessionMessages, FieldsReadAsZeroOrEmptyWhenMissingAndTakeNumericTexts) {
    const ReplyHeartbeat full = readReplyHeartbeat(object(
        R"({"replyHeartbeat":1,"castMode":"2","multiScreen":1,"mirrorMode":3.9,"castState":2,)"
        R"("mirrorControl":0,"hardCodeState":"7"})"));
    // The text "2" reads as 2, and 3.9 is cut to 3, not rounded. Below, the unreadable text "x"
    // gives 0 just like a missing field.
    EXPECT_EQ(full.castMode, 2);
    EXPECT_EQ(full.multiScreen, 1);
    EXPECT_EQ(full.mirrorMode, 3);
    EXPECT_EQ(full.castState, 2);
    EXPECT_EQ(full.mirrorControl, 0);
    EXPECT_EQ(full.hardCodeState, 7);

    const ReplyHeartbeat bare =
        readReplyHeartbeat(object(R"({"replyHeartbeat":1,"castMode":"x"})"));
    EXPECT_EQ(bare.castMode, 0);
    EXPECT_EQ(bare.mirrorMode, 0);
    // These two fields keep "not sent" apart from 0: full above has mirrorControl 0, while here
    // the key is missing and the value stays empty.
    EXPECT_EQ(bare.mirrorControl, std::nullopt);
    EXPECT_EQ(bare.hardCodeState, std::nullopt);
    // Present but unreadable: there, as 0.
    EXPECT_EQ(readReplyHeartbeat(object(R"({"hardCodeState":null})")).hardCodeState, 0);

    const ReplyClientInfo info = readReplyClientInfo(object(
        R"({"replyClientInfo":"N","deviceName":"<b>Hall</b>","rotation":90,"platform":"win",)"
        R"("flavor":"f","safeMode":true})"));
    // The name comes through as sent, markup included; reading neither strips nor escapes it.
    EXPECT_EQ(info.deviceName, "<b>Hall</b>");
    EXPECT_EQ(info.rotation, 90);
    EXPECT_EQ(info.supportMirror, std::nullopt);
    EXPECT_EQ(info.platform, "win");
    EXPECT_TRUE(info.safeMode);
    EXPECT_EQ(readReplyClientInfo(object(R"({"supportMirror":0})")).supportMirror, 0);
    // Safe mode is on for true, 1 and the text "true"; 0, other text such as "no" and a missing
    // key leave it off.
    for (const char* safe : {R"({"safeMode":1})", R"({"safeMode":"true"})"})
        EXPECT_TRUE(readReplyClientInfo(object(safe)).safeMode) << safe;
    for (const char* unsafe : {R"({"safeMode":0})", R"({"safeMode":"no"})", R"({})"})
        EXPECT_FALSE(readReplyClientInfo(object(unsafe)).safeMode) << unsafe;

    const ShareFileOffer offer = readRequestShareFile(
        object(R"({"requestShareFile":"http://h/a.pdf","mime":"application/pdf","name":"a"})"));
    EXPECT_EQ(offer.url, "http://h/a.pdf");
    EXPECT_EQ(offer.mime, "application/pdf");
    EXPECT_EQ(offer.name, "a");
}

TEST(SessionMessages, WhatTheSenderWritesGoesOutAsOneLine) {
    auto line = [](const QJsonObject& message) {
        // The indented JSON loses its line breaks but keeps its indentation, and one line end is
        // added. That is where the two spaces after the brace in the expected texts come from.
        return KavoraGlobal::jsonStrReplacelinebreak(*KavoraGlobal::jsonStringWithDict(message));
    };
    EXPECT_EQ(line(SessionMessages::heartbeat(7)), "{  \"heartbeat\" : 7}\n");
    EXPECT_EQ(line(SessionMessages::disconnect()), "{  \"disconnect\" : \"N\"}\n");
    EXPECT_EQ(line(SessionMessages::requestCast(9)), "{  \"requestCast\" : 9}\n");
    // The receiver's messages are divided at line ends, so a raw break in the name would cut this
    // one in two. It must stay escaped, leaving the closing line end as the only one.
    const QString info = line(SessionMessages::reportClientInfo("Line\nbreak", "1.0.0", 100, 0));
    EXPECT_EQ(info.count('\n'), 1);
    EXPECT_TRUE(info.contains("\"clientName\" : \"Line\\nbreak\"")) << info.toStdString();
}

TEST(SessionMessages, VersionCodeIsTheLeadingDigits) {
    EXPECT_EQ(versionCodeFromText("100"), 100);
    // Reading stops at the first character that is not a digit, so "2024.3" gives 2024; without a
    // leading digit the result is 0.
    EXPECT_EQ(versionCodeFromText("2024.3"), 2024);
    EXPECT_EQ(versionCodeFromText("beta"), 0);
    EXPECT_EQ(versionCodeFromText(""), 0);
}
