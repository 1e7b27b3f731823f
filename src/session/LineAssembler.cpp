/*
 * Gathers bytes in pending_ until a line feed completes the line, and skips input while
 * discarding_ is set.
 */
#include "session/LineAssembler.h"

namespace kavora {

QList<QByteArray> LineAssembler::append(const QByteArray& data) {
    QList<QByteArray> lines;
    qsizetype from = 0;
    while (from < data.size()) {
        const qsizetype end = data.indexOf('\n', from);
        if (end < 0) {
            if (!discarding_) pending_.append(data.constData() + from, data.size() - from);
            break;
        }
        if (discarding_) {
            discarding_ = false;  // the over-long line ends here
        } else {
            pending_.append(data.constData() + from, end - from);
            if (pending_.size() <= maxLine_) {
                lines.append(pending_);
            } else {
                ++dropped_;
            }
        }
        pending_.clear();
        from = end + 1;
    }
    // With a cap of 4, "abcde" is dropped and counted here; a following "fg\nhi\n" then yields
    // just "hi", without a second count.
    if (pending_.size() > maxLine_) {
        pending_.clear();
        pending_.squeeze();
        discarding_ = true;
        ++dropped_;
    }
    return lines;
}

// The dropped count survives, as it covers all connections.
void LineAssembler::reset() {
    pending_.clear();
    discarding_ = false;
}

}  // namespace kavora
