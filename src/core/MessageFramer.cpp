/*
 * Rebuilds whole messages from reads that may cut them anywhere. append hands the data to the
 * routine for the framing, which gathers an unfinished message in pending_ and passes finished
 * ones through take. When the unfinished part outgrows maxSize_, drop empties it, and discarding_
 * makes Lines and JsonObjects skip ahead to the message's end. These fields carry over from one
 * append to the next, so one instance must see a connection's reads in order.
 */
#include "core/MessageFramer.h"

namespace kavora {

// Tracks strings first, so in {"a":"}"} the quoted brace is ignored and only the last one brings
// depth from 1 to 0. A backslash shields the byte after it, so \" does not end a string.
bool MessageFramer::ObjectScan::step(char c) {
    if (inString) {
        if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            inString = false;
        }
        return false;
    }
    if (c == '"') {
        inString = true;
    } else if (c == '{' || c == '[') {
        ++depth;
    } else if (c == '}' || c == ']') {
        return --depth == 0;
    }
    return false;
}

QList<QByteArray> MessageFramer::append(const QByteArray& data) {
    QList<QByteArray> out;
    switch (framing_) {
        case Framing::Lines:
            appendLines(data, out);
            break;
        case Framing::Replies:
            appendReplies(data, out);
            break;
        case Framing::JsonObjects:
            appendObjects(data, out);
            break;
    }
    return out;
}

// dropped_ is left alone, so the count runs on across connections.
void MessageFramer::reset() {
    pending_.clear();
    discarding_ = false;
    state_ = Scan::Outside;
    scan_ = {};
}

// The pending message comes out, unless it is empty or too long.
void MessageFramer::take(QList<QByteArray>& out) {
    // A message of exactly maxSize_ bytes still comes out; one byte more is counted as dropped.
    if (pending_.size() > maxSize_) {
        ++dropped_;
    } else if (!pending_.isEmpty()) {
        out.append(pending_);
    }
    pending_.clear();
}

void MessageFramer::drop() {
    pending_.clear();
    pending_.squeeze();
    discarding_ = framing_ != Framing::Replies;
    ++dropped_;
}

void MessageFramer::appendLines(const QByteArray& data, QList<QByteArray>& out) {
    qsizetype from = 0;
    while (from < data.size()) {
        const qsizetype end = data.indexOf('\n', from);
        if (end < 0) {
            // While discarding, nothing is stored, so pending_ stays empty and the check at the
            // end cannot count the same line twice.
            if (!discarding_) pending_.append(data.constData() + from, data.size() - from);
            break;
        }
        if (discarding_) {
            discarding_ = false;  // the over-long line ends here
            pending_.clear();
        } else {
            // Reads "ab" and then "c\nd" give "abc" here and leave "d" pending.
            pending_.append(data.constData() + from, end - from);
            take(out);
        }
        from = end + 1;
    }
    if (pending_.size() > maxSize_) drop();
}

void MessageFramer::appendReplies(const QByteArray& data, QList<QByteArray>& out) {
    const QByteArray text = pending_.isEmpty() ? data : pending_ + data;
    pending_.clear();
    qsizetype from = 0;
    for (qsizetype end; (end = text.indexOf('\n', from)) >= 0; from = end + 1) {
        pending_ = text.mid(from, end - from);
        take(out);
    }
    if (from >= text.size()) return;
    pending_ = text.mid(from);
    // The rest of the read ends a message, unless it is an object still waiting for its end.
    qsizetype start = 0;
    while (start < pending_.size() && QChar::isSpace(uchar(pending_[start])))
        ++start;
    bool waiting = start < pending_.size() && pending_[start] == '{';
    // A fresh scan each time, because the waiting text is rescanned from its first brace; scan_
    // belongs to JsonObjects.
    ObjectScan scan;
    // After "OK\n{"a":1" the object waits; a following "}" completes it and {"a":1} comes out.
    for (qsizetype i = start; waiting && i < pending_.size(); ++i)
        waiting = !scan.step(pending_[i]);
    if (!waiting) {
        take(out);
    } else if (pending_.size() > maxSize_) {
        drop();
    }
}

void MessageFramer::appendObjects(const QByteArray& data, QList<QByteArray>& out) {
    // The bytes of the object being read start here in this data (or before it).
    qsizetype segment = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        switch (state_) {
            case Scan::Outside:
                if (c == '{') state_ = Scan::Brace;
                break;
            case Scan::Brace:
                if (c == '"') {
                    state_ = Scan::InObject;
                    // The brace and the quote are already consumed, hence depth 1 and inside a
                    // string.
                    scan_ = {1, true, false};
                    // Written out literally because the brace may have arrived in an earlier read;
                    // segment then starts after the quote.
                    pending_ = "{\"";
                    segment = i + 1;
                } else if (c != '{') {
                    state_ = Scan::Outside;
                }
                break;
            case Scan::InObject:
                if (!scan_.step(c)) break;
                if (discarding_) {
                    discarding_ = false;  // the over-long object ends here
                } else {
                    pending_.append(data.constData() + segment, i + 1 - segment);
                    take(out);
                }
                pending_.clear();
                state_ = Scan::Outside;
                break;
        }
    }
    if (state_ != Scan::InObject || discarding_) return;
    // For the read x{"a, segment is 3, so only "a" is added to the two seeded bytes. The next read
    // continues from its own index 0.
    pending_.append(data.constData() + segment, data.size() - segment);
    if (pending_.size() > maxSize_) drop();
}

}  // namespace kavora
