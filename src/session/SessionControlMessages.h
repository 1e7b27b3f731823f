#pragma once
// The vocabulary of the session-control channel: one JSON object per line, named by one of its
// keys. What the receiver sends is told apart by its parsed top-level keys, in a fixed order of
// priority, never by a name appearing somewhere in the text; fields that are missing or cannot
// be read come out as 0 or empty, and integers may also arrive as numeric texts.
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace kavora {

enum class SessionMessageKind {
    ReplyHeartbeat,
    ReplyClientInfo,
    DisconnectClient,
    ReplyCastRequest,
    InviteCast,
    CancelCastInvite,
    ReportInfo,
    ReplyExitFullscreen,
    RequestShareFile,
    ReplySafeModeCastRequest,
};

// The key that names the kind ("replyHeartbeat", ...).
const char* sessionMessageKey(SessionMessageKind kind);
// The first kind, in the order above, whose key the object has; none for anything else.
std::optional<SessionMessageKind> classifySessionMessage(const QJsonObject& message);

// One line of the channel as a message: a JSON object with the key of a kind; none for anything
// else (text that does not parse, another JSON value, an object that names no kind).
struct SessionMessage {
    SessionMessageKind kind;
    QJsonObject object;
};
std::optional<SessionMessage> parseSessionMessage(const QString& line);

// Field readers: a number (fractions cut off), a text of digits with an optional sign, or a
// boolean; anything else, or no such key, reads as 0 / empty / false.
std::int64_t jsonInteger(const QJsonObject& object, const QString& key);
std::optional<std::int64_t> jsonOptionalInteger(const QJsonObject& object, const QString& key);
QString jsonText(const QJsonObject& object, const QString& key);
bool jsonBool(const QJsonObject& object, const QString& key);

// What the receiver's messages carry.
struct ReplyHeartbeat {
    std::int64_t castMode = 0;
    std::int64_t multiScreen = 0;
    std::int64_t mirrorMode = 0;
    std::int64_t castState = 0;
    std::optional<std::int64_t> mirrorControl;  // only when the message has it
    std::optional<std::int64_t> hardCodeState;  // only when the message has it
};
ReplyHeartbeat readReplyHeartbeat(const QJsonObject& message);

struct ReplyClientInfo {
    QString deviceName;
    std::int64_t rotation = 0;
    std::optional<std::int64_t> supportMirror;  // only when the message has it
    QString platform;
    QString flavor;
    bool safeMode = false;
};
ReplyClientInfo readReplyClientInfo(const QJsonObject& message);

struct ReportInfo {
    QString deviceName;
    std::int64_t rotation = 0;
};
ReportInfo readReportInfo(const QJsonObject& message);

struct ShareFileOffer {
    QString url;  // the message's own value
    QString mime;
    QString name;
};
ShareFileOffer readRequestShareFile(const QJsonObject& message);

// What the sender writes. "N" fills the messages that carry no value.
namespace SessionMessages {
QJsonObject heartbeat(std::int32_t counter);
QJsonObject reportClientInfo(const QString& clientName, const QString& versionName,
                             std::int64_t versionCode, std::int64_t isTouchable);
QJsonObject replyInfo();
QJsonObject disconnect();
QJsonObject requestCast(int kind);  // 7 cast / file share / waiting room, 8 full screen, 9 preview
QJsonObject cancelCastRequest();
QJsonObject exitFullscreen();
QJsonObject replyCastInvite(int answer);  // 1 accepted, 0 refused, 2 unanswered
QJsonObject replyShareFile(int answer);   // 0 refused, 1 accepted, 2 unanswered
QJsonObject shareFileStatus(int status);  // 0 failed, 1 completed
QJsonObject exitWait();
}  // namespace SessionMessages

// The bundle version text read as an integer: its leading digits (0 when there are none).
std::int64_t versionCodeFromText(const QString& bundleVersion);

}  // namespace kavora
