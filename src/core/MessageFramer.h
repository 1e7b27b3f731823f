#pragma once
// Cuts what a receiver sends on one connection into its messages, whatever the reads'
// boundaries: a message cut between reads comes out once, whole, and every message that a read
// completes comes out, in order. Empty messages are left out. One framing per kind of channel:
// - Lines: a message ends at a line feed, which is not part of it (the session-control channel).
// - Replies: as Lines, and the end of a read also ends a message, unless what is left is the
//   start of a JSON object ('{' after blanks) whose closing brace has not come yet: that waits
//   for the following reads (the command socket, where a receiver may leave its last line
//   unended).
// - JsonObjects: a message is a JSON object, from a '{' directly followed by '"' to the brace
//   that closes it (brackets and braces inside texts do not count); whatever lies between
//   objects is skipped (the direct-cast channel, whose objects come among RTSP answers).
//
// The cap: a message longer than maxSize is dropped, so a peer that never ends one cannot fill
// the memory. Lines and JsonObjects drop it up to its end (the line feed, the closing brace),
// so the rest of an over-long message never comes out as a message of its own; Replies drop
// the waiting object, and the next read starts afresh. Not thread-safe: one reader at a time.
#include <QByteArray>
#include <QList>

namespace kavora {

class MessageFramer {
public:
    enum class Framing { Lines, Replies, JsonObjects };
    static constexpr qsizetype kDefaultMaxSize = 64 * 1024;

    explicit MessageFramer(Framing framing, qsizetype maxSize = kDefaultMaxSize)
        : framing_(framing), maxSize_(maxSize) {}

    // The messages that this data completes, in order.
    QList<QByteArray> append(const QByteArray& data);
    // Forgets a partial message (a new connection starts afresh).
    void reset();
    qsizetype pendingSize() const { return pending_.size(); }
    bool hasPending() const { return !pending_.isEmpty() || discarding_; }
    // How many over-long messages were dropped so far.
    int droppedCount() const { return dropped_; }
    qsizetype maxSize() const { return maxSize_; }

private:
    // Where a scan through a JSON object stands: its nesting and whether it is inside a text.
    struct ObjectScan {
        int depth = 0;
        bool inString = false;
        bool escaped = false;
        // Takes the object's next byte; yes when that byte closes the object.
        bool step(char c);
    };
    enum class Scan { Outside, Brace, InObject };

    void appendLines(const QByteArray& data, QList<QByteArray>& out);
    void appendReplies(const QByteArray& data, QList<QByteArray>& out);
    void appendObjects(const QByteArray& data, QList<QByteArray>& out);
    void take(QList<QByteArray>& out);
    void drop();

    Framing framing_;
    qsizetype maxSize_;
    QByteArray pending_;
    bool discarding_ = false;
    int dropped_ = 0;
    // JsonObjects: where the scan stands, kept across reads.
    Scan state_ = Scan::Outside;
    ObjectScan scan_;
};

}  // namespace kavora
