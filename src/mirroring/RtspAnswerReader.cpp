#include "mirroring/RtspAnswerReader.h"

#include "core/Logger.h"

namespace kavora {

// The first matching line decides. Leading digits count, so "12abc" gives 12, while "-5" has none
// and gives 0.
qint64 RtspAnswerReader::contentLength(const QByteArray& head) {
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed().toLower() != "content-length") continue;
        const QByteArray value = line.mid(colon + 1).trimmed();
        qsizetype digits = 0;
        while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9')
            ++digits;
        if (digits == 0) return 0;
        bool ok = false;
        const qint64 length = value.left(digits).toLongLong(&ok);
        return ok ? length : INT64_MAX;  // too many digits to count: certainly too large
    }
    return 0;
}

std::optional<std::int32_t> RtspAnswerReader::cseq(const QByteArray& head) {
    // The status line is no header, whatever it holds.
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed().toLower() != "cseq") continue;
        const QByteArray value = line.mid(colon + 1).trimmed();
        bool ok = value.size() <= 5 && !value.isEmpty();
        for (const char c : value)
            ok = ok && c >= '0' && c <= '9';
        const uint n = ok ? value.toUInt(&ok) : 0;
        return ok && n <= 65535 ? std::int32_t(n) : -1;
    }
    return std::nullopt;
}

std::vector<RtspAnswerReader::Answer> RtspAnswerReader::feed(const QByteArray& bytes) {
    std::vector<Answer> answers;
    pending_ += bytes;
    for (;;) {
        // Must precede the header search, since a skipped body may itself contain an empty line.
        if (skipping_ > 0) {
            const qsizetype drop = qsizetype(std::min<qint64>(skipping_, pending_.size()));
            pending_.remove(0, drop);
            skipping_ -= drop;
            if (skipping_ > 0) break;
        }
        const qsizetype end = pending_.indexOf("\r\n\r\n");
        if (end < 0) {
            if (pending_.size() > kMaxHeadBytes) {
                KVLogWarn("mirror control: {} bytes without the end of an answer's header, dropped",
                          pending_.size());
                pending_.clear();
            }
            break;
        }
        Answer answer;
        answer.head = pending_.left(end + 4);
        const qint64 length = contentLength(answer.head);
        // Tested before the wait below, so a large body is never collected. With 5000 announced
        // and 1000 there, the answer is returned now, 1000 bytes are dropped and 4000 remain to
        // skip.
        if (length > kMaxBodyBytes) {
            KVLogWarn("mirror control: an answer's body of {} bytes is skipped", length);
            answer.bodySkipped = true;
            pending_.remove(0, end + 4);
            skipping_ = length;
            answers.push_back(std::move(answer));
            continue;
        }
        // The header stays in pending_ and is parsed again on the next read.
        if (pending_.size() < end + 4 + length) break;  // the body is still on its way
        answer.body = pending_.mid(end + 4, length);
        pending_.remove(0, end + 4 + length);
        answers.push_back(std::move(answer));
    }
    return answers;
}

}  // namespace kavora
