#pragma once
// The receiver's side of the connection handshake on its command port: the answers to "auth",
// "GETPASSWORDCONFIG", "getServerInfo" and "CHECKPASSWORD", as a receiver of a given name,
// feature word, product type and password gives them.
#include <QByteArray>
#include <QString>

#include "fakereceiver/ReplyScript.h"

namespace kavora::fake {

struct HandshakeProfile {
    QString name = QStringLiteral("Kavora Room");
    QString feature = QStringLiteral("100");  // hexadecimal text; empty: no "feature" key
    QString productType;                      // "B2B", "B2C": the Telm variant's answer
    bool passwordConfigured = false;          // answers "configed password" when asked
    QString password;                         // the one CHECKPASSWORD accepts (upper case)
    QByteArray failedText = "failed";         // the refusal ("falied" on some receivers)
    QByteArray authAnswer = "auth ok\r\n";    // empty: "auth" is not answered
    bool holdServerInfo = false;              // the answer waits for FakeTcpPort::releaseHeld
    // The getServerInfo answer in this many segments (1: one segment), gapMs apart.
    int serverInfoPieces = 1;
    int pieceGapMs = 60;
    bool answerServerInfo = true;    // false: getServerInfo is never answered
    bool holdCheckPassword = false;  // the answer waits for FakeTcpPort::releaseHeld
};

// The getServerInfo answer: one JSON object and a line feed.
QByteArray serverInfoAnswer(const HandshakeProfile& profile);
// Adds the rules of the profile to the script (after the rules it has).
void addHandshakeReplies(ReplyScript& script, const HandshakeProfile& profile);
// A rule that accepts a connection and closes it at once.
ReplyRule closeOnConnect();

}  // namespace kavora::fake
