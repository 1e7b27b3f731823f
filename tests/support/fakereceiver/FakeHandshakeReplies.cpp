/*
 * Turns a handshake profile into reply rules for the command port, one for each handshake command
 * it should answer. The values are copied into the rules, so the profile may change or go away
 * after the call.
 */
#include "fakereceiver/FakeHandshakeReplies.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kavora::fake {
namespace {

// The field of a text command: the line after its command word.
QByteArray firstField(const QByteArray& message) {
    // In "CHECKPASSWORD\r\nABCD\r\n\r\n" the second piece is "ABCD\r", and trimming leaves ABCD.
    const QList<QByteArray> lines = message.split('\n');
    return lines.size() > 1 ? lines[1].trimmed() : QByteArray();
}

}  // namespace

QByteArray serverInfoAnswer(const HandshakeProfile& profile) {
    QJsonObject object;
    object.insert(QStringLiteral("name"), profile.name);
    if (!profile.feature.isEmpty()) object.insert(QStringLiteral("feature"), profile.feature);
    if (!profile.productType.isEmpty())
        object.insert(QStringLiteral("productType"), profile.productType);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

void addHandshakeReplies(ReplyScript& script, const HandshakeProfile& profile) {
    if (!profile.authAnswer.isEmpty())
        script.add(replyWith(startsWith("auth\r\n"), profile.authAnswer));
    script.add(replyWith(startsWith("GETPASSWORDCONFIG\r\n"),
                         profile.passwordConfigured ? "configed password\r\n" : "noPassword\r\n"));
    if (profile.answerServerInfo) {
        const QByteArray answer = serverInfoAnswer(profile);
        ReplyRule info;
        info.match = startsWith("getServerInfo\r\n");
        info.held = profile.holdServerInfo;
        const int pieces = std::max(1, profile.serverInfoPieces);
        // Rounded up, so that no more pieces come out than were asked for. The default profile's
        // answer has 39 bytes: in 4 pieces the size is (39 + 3) / 4 = 10, giving 10, 10, 10 and 9.
        // The answer always holds at least its line feed, so the size is never 0 and the loop
        // below ends.
        const qsizetype size = (answer.size() + pieces - 1) / pieces;
        const QByteArray first = answer.left(size);
        info.reply = [first](const QByteArray&) { return first; };
        for (qsizetype at = size; at < answer.size(); at += size)
            info.morePieces.append(answer.mid(at, size));
        info.gapMs = profile.pieceGapMs;
        script.add(info);
    }
    ReplyRule check;
    check.match = startsWith("CHECKPASSWORD\r\n");
    check.held = profile.holdCheckPassword;
    check.reply = [password = profile.password.toUtf8(),
                   failed = profile.failedText](const QByteArray& message) {
        // The comparison is exact, case included. A profile without a password accepts an empty
        // field.
        return (firstField(message) == password ? QByteArray("success") : failed) + "\r\n";
    };
    script.add(check);
}

ReplyRule closeOnConnect() {
    ReplyRule rule;
    rule.onConnect = true;
    rule.close = true;
    rule.description = QStringLiteral("close at once");
    return rule;
}

}  // namespace kavora::fake
