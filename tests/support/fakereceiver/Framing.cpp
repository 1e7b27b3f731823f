/*
 * Builds the functions that find where the first message in a buffer ends; they keep no state
 * between calls, so each call scans the pending bytes from the start.
 */
#include "fakereceiver/Framing.h"

namespace kavora::fake {

Framer terminatorFramer(const QByteArray& terminator) {
    return [terminator](const QByteArray& pending) -> qsizetype {
        const qsizetype at = pending.indexOf(terminator);
        return at < 0 ? 0 : at + terminator.size();
    };
}

Framer lineFramer() {
    return terminatorFramer("\n");
}

Framer rtspFramer() {
    return [](const QByteArray& pending) -> qsizetype {
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0) return 0;
        qsizetype length = 0;
        for (const QByteArray& line : pending.left(end).split('\n')) {
            // Splitting at the line feed leaves the carriage return on each line; trimming removes
            // it.
            const QByteArray header = line.trimmed();
            if (header.toLower().startsWith("content-length:"))
                length = qMax<qsizetype>(0, header.mid(15).trimmed().toLongLong());
        }
        // An empty line found at 40 and a length of 10 give 40 + 4 + 10 = 54.
        const qsizetype total = end + 4 + length;
        return pending.size() >= total ? total : 0;
    };
}

Framer textCommandFramer(const QHash<QByteArray, TextCommandShape>& shapes) {
    return [shapes](const QByteArray& pending) -> qsizetype {
        const qsizetype wordEnd = pending.indexOf("\r\n");
        if (wordEnd < 0) return 0;
        const auto shape = shapes.constFind(pending.left(wordEnd));
        if (shape == shapes.constEnd()) {
            const qsizetype end = pending.indexOf("\r\n\r\n");
            return end < 0 ? 0 : end + 4;
        }
        // The closing empty line counts as one more line. For "SET" with two fields,
        // "SET\r\na\r\nb\r\n\r\n" takes 3 lines after the word, moving at from 5 to 8, 11 and 13.
        const int lines = shape->fields + (shape->endsAfterLastField ? 0 : 1);
        qsizetype at = wordEnd + 2;
        for (int i = 0; i < lines; ++i) {
            const qsizetype lineEnd = pending.indexOf("\r\n", at);
            if (lineEnd < 0) return 0;
            at = lineEnd + 2;
        }
        return at;
    };
}

}  // namespace kavora::fake
