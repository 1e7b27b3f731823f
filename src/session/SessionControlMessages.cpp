/*
 * Translates between the receiver's JSON objects and typed values. An incoming line goes through
 * parseSessionMessage(), which finds its kind by a table of keys and keeps the whole object; the
 * read functions then pull that kind's fields out of it. Bad fields do not make them fail: a
 * missing or unreadable number becomes 0, while optional fields stay unset when their key is
 * absent. The SessionMessages functions build the objects to send.
 */
#include "session/SessionControlMessages.h"

#include <QJsonValue>
#include <cmath>
#include <limits>

#include "core/KavoraGlobalJson.h"

namespace kavora {
namespace {

// One row serves both lookups, kind to key and key to kind, so a new kind needs its row to be
// recognised.
struct KindKey {
    SessionMessageKind kind;
    const char* key;
};

// In the order of priority: a message with several of these keys is the first one.
constexpr KindKey kKinds[] = {
    {SessionMessageKind::ReplyHeartbeat, "replyHeartbeat"},
    {SessionMessageKind::ReplyClientInfo, "replyClientInfo"},
    {SessionMessageKind::DisconnectClient, "disconnectClient"},
    {SessionMessageKind::ReplyCastRequest, "replyCastRequest"},
    {SessionMessageKind::InviteCast, "inviteCast"},
    {SessionMessageKind::CancelCastInvite, "cancelCastInvite"},
    {SessionMessageKind::ReportInfo, "reportInfo"},
    {SessionMessageKind::ReplyExitFullscreen, "replyExitFullscreen"},
    {SessionMessageKind::RequestShareFile, "requestShareFile"},
    {SessionMessageKind::ReplySafeModeCastRequest, "replySafeModeCastRequest"},
};

const QString kNoValue = QStringLiteral("N");

// Accepts booleans, numbers and whole-number text: true gives 1, the number 12.9 gives 12 and the
// text 7 gives 7. The text 12.9 gives none, as do null, arrays and objects.
std::optional<std::int64_t> integerOf(const QJsonValue& value) {
    if (value.isBool()) return value.toBool() ? 1 : 0;
    if (value.isDouble()) {
        const double d = value.toDouble();
        // NaN would pass both range comparisons below, and converting it to an integer is
        // undefined.
        if (!std::isfinite(d)) return std::nullopt;
        constexpr double kLimit = 9.2e18;  // inside the range of a signed 64-bit integer
        if (d >= kLimit || d <= -kLimit) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    if (value.isString()) {
        bool ok = false;
        const qlonglong parsed = value.toString().trimmed().toLongLong(&ok);
        if (ok) return parsed;
    }
    return std::nullopt;
}

QJsonObject named(const char* key, const QJsonValue& value) {
    return QJsonObject{{QLatin1String(key), value}};
}

}  // namespace

const char* sessionMessageKey(SessionMessageKind kind) {
    for (const KindKey& entry : kKinds)
        if (entry.kind == kind) return entry.key;
    return "";
}

// Only the presence of a key counts, not its value or place: an object with inviteCast and
// replyHeartbeat is a ReplyHeartbeat, even if the values are null.
std::optional<SessionMessageKind> classifySessionMessage(const QJsonObject& message) {
    for (const KindKey& entry : kKinds)
        if (message.contains(QLatin1String(entry.key))) return entry.kind;
    return std::nullopt;
}

std::optional<SessionMessage> parseSessionMessage(const QString& line) {
    const std::optional<QJsonObject> object = KavoraGlobal::dictionaryWithJsonString(line);
    if (!object) return std::nullopt;
    const std::optional<SessionMessageKind> kind = classifySessionMessage(*object);
    if (!kind) return std::nullopt;
    return SessionMessage{*kind, *object};
}

std::int64_t jsonInteger(const QJsonObject& object, const QString& key) {
    return jsonOptionalInteger(object, key).value_or(0);
}

std::optional<std::int64_t> jsonOptionalInteger(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd()) return std::nullopt;
    // A key that is present but unreadable gives 0, so none means absent and nothing else.
    return integerOf(*it).value_or(0);
}

QString jsonText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isString()) return value.toString();
    // 17 significant digits let a double be read back exactly: 2 becomes 2, but 0.1 becomes
    // 0.10000000000000001.
    if (value.isDouble()) return QString::number(value.toDouble(), 'g', 17);
    return {};
}

bool jsonBool(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            return true;
    }
    // Everything else counts by its integer: 2 and the text 1 are true, while 0.5 is cut to 0 and
    // so is false, as is a missing key.
    return integerOf(value).value_or(0) != 0;
}

ReplyHeartbeat readReplyHeartbeat(const QJsonObject& message) {
    ReplyHeartbeat reply;
    reply.castMode = jsonInteger(message, QStringLiteral("castMode"));
    reply.multiScreen = jsonInteger(message, QStringLiteral("multiScreen"));
    reply.mirrorMode = jsonInteger(message, QStringLiteral("mirrorMode"));
    reply.castState = jsonInteger(message, QStringLiteral("castState"));
    // These two keep absent apart from 0; for the four above, both read as 0.
    reply.mirrorControl = jsonOptionalInteger(message, QStringLiteral("mirrorControl"));
    reply.hardCodeState = jsonOptionalInteger(message, QStringLiteral("hardCodeState"));
    return reply;
}

ReplyClientInfo readReplyClientInfo(const QJsonObject& message) {
    ReplyClientInfo info;
    info.deviceName = jsonText(message, QStringLiteral("deviceName"));
    info.rotation = jsonInteger(message, QStringLiteral("rotation"));
    info.supportMirror = jsonOptionalInteger(message, QStringLiteral("supportMirror"));
    info.platform = jsonText(message, QStringLiteral("platform"));
    info.flavor = jsonText(message, QStringLiteral("flavor"));
    info.safeMode = jsonBool(message, QStringLiteral("safeMode"));
    return info;
}

ReportInfo readReportInfo(const QJsonObject& message) {
    return {jsonText(message, QStringLiteral("deviceName")),
            jsonInteger(message, QStringLiteral("rotation"))};
}

ShareFileOffer readRequestShareFile(const QJsonObject& message) {
    // The key that marks the message also carries the offer's first field. Values are matched by
    // position, so their order must follow the struct's members.
    return {jsonText(message, QStringLiteral("requestShareFile")),
            jsonText(message, QStringLiteral("mime")), jsonText(message, QStringLiteral("name"))};
}

namespace SessionMessages {

QJsonObject heartbeat(std::int32_t counter) {
    return named("heartbeat", counter);
}

QJsonObject reportClientInfo(const QString& clientName, const QString& versionName,
                             std::int64_t versionCode, std::int64_t isTouchable) {
    // std::int64_t may be long, which fits several QJsonValue constructors equally well; the cast
    // to qint64 picks one.
    return QJsonObject{
        {QStringLiteral("reportClientInfo"), kNoValue},
        {QStringLiteral("clientName"), clientName},
        {QStringLiteral("clientType"), 5},
        {QStringLiteral("isTouchable"), static_cast<qint64>(isTouchable)},
        {QStringLiteral("versionName"), versionName},
        {QStringLiteral("versionCode"), static_cast<qint64>(versionCode)},
    };
}

QJsonObject replyInfo() {
    return named("replyInfo", kNoValue);
}
QJsonObject disconnect() {
    return named("disconnect", kNoValue);
}
QJsonObject requestCast(int kind) {
    return named("requestCast", kind);
}
QJsonObject cancelCastRequest() {
    return named("cancelCastRequest", kNoValue);
}
QJsonObject exitFullscreen() {
    return named("exitFullscreen", kNoValue);
}
QJsonObject replyCastInvite(int answer) {
    return named("replyCastInvite", answer);
}
QJsonObject replyShareFile(int answer) {
    return named("replyShareFile", answer);
}
QJsonObject shareFileStatus(int status) {
    return named("shareFileStatus", status);
}
QJsonObject exitWait() {
    return named("exitWait", kNoValue);
}

}  // namespace SessionMessages

std::int64_t versionCodeFromText(const QString& bundleVersion) {
    std::int64_t value = 0;
    for (const QChar c : bundleVersion.trimmed()) {
        // Reading stops at the first character outside ASCII 0 to 9: 42b7 gives 42, 1.2.3 gives 1,
        // and empty text or v3 gives 0.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        // Up to this bound value * 10 + 9 still fits; beyond it the digits read so far are
        // returned.
        if (value > (std::numeric_limits<std::int64_t>::max() - 9) / 10) break;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

}  // namespace kavora
