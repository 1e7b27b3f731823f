#pragma once
// How a fake protocol piece answers: an ordered list of rules, each "on a message that matches,
// send this (after a delay), then maybe close". The first rule that matches a message fires and
// uses up one of its times; a silent script answers nothing (the piece still records). Rules
// may also fire when a connection opens, for protocols where the receiver speaks first.
//
// Thread-safe: tests change the script while the piece's thread consults it.
//
// Text form, for the command line: "PATTERN=>REPLY", "PATTERN=>REPLY=>close" or
// "PATTERN=>REPLY=>reset" (the connection reset after the reply), where PATTERN
// is a regular expression searched in the message ("@connect" fires when a connection opens)
// and REPLY is the bytes to send, with the escapes \r \n \t \\ and \xHH.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace kavora::fake {

struct ReplyRule {
    using Matcher = std::function<bool(const QByteArray& message)>;
    using Reply = std::function<QByteArray(const QByteArray& message)>;

    Matcher match;           // null: every message
    Reply reply;             // null: nothing is sent
    bool onConnect = false;  // fires when a connection opens, not on messages
    bool close = false;      // closes the connection after the reply
    bool reset = false;      // resets it (RST) after the reply, as a receiver that crashed
    int delayMs = 0;
    // Kept back until the test releases it (FakeTcpPort::releaseHeld): an answer that comes
    // "late", after whatever the test waited for, without racing a clock.
    bool held = false;
    // Sent after the reply, each gapMs after the one before: an answer in several segments.
    QList<QByteArray> morePieces;
    int gapMs = 50;
    int times = -1;  // how often it may fire; -1: always
    QString description;
};

// What a fired rule asks the piece to do.
struct ReplyAction {
    QByteArray bytes;
    bool close = false;  // after the last piece
    bool reset = false;  // likewise, with a reset
    int delayMs = 0;
    bool held = false;
    QList<QByteArray> morePieces;
    int gapMs = 0;
};

ReplyRule::Matcher startsWith(const QByteArray& prefix);
ReplyRule::Matcher contains(const QByteArray& part);
ReplyRule::Matcher matchesRegex(const QString& pattern);
// A rule that sends fixed bytes to every message the matcher accepts.
ReplyRule replyWith(ReplyRule::Matcher match, const QByteArray& bytes);

class ReplyScript {
public:
    void add(ReplyRule rule);
    void clear();
    void setSilent(bool silent);
    bool isSilent() const;

    std::optional<ReplyAction> onMessage(const QByteArray& message);
    std::optional<ReplyAction> onConnect();

    // The text form above; none with error set when it does not parse.
    static std::optional<ReplyRule> parse(const QString& text, QString* error);

private:
    std::optional<ReplyAction> fire(bool connecting, const QByteArray& message);

    mutable std::mutex lock_;
    std::vector<ReplyRule> rules_;
    bool silent_ = false;
};

// "\r\n" style escapes to bytes, and back (for printing what was received).
QByteArray unescapeBytes(const QString& text);
QString escapeBytes(const QByteArray& bytes);

}  // namespace kavora::fake
