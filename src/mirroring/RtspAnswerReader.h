#pragma once
// Cuts the receiver's answers on the mirroring control connection out of the byte stream: header
// lines up to the empty line, then as many body bytes as "Content-Length" says (the header's name
// in any case). An answer split over several reads waits until it is whole; one read holding
// several answers gives them all, in order. A body larger than kMaxBodyBytes is skipped as it
// arrives and its answer counts as one without a body.
#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

namespace kavora {

class RtspAnswerReader {
public:
    static constexpr qsizetype kMaxBodyBytes = 4096;
    // Header lines that never end are dropped once this many bytes wait.
    static constexpr qsizetype kMaxHeadBytes = 16384;

    struct Answer {
        QByteArray head;  // up to and including the empty line
        QByteArray body;
        bool bodySkipped = false;  // it was larger than kMaxBodyBytes
    };

    // Takes the bytes of one read; returns the answers they complete.
    std::vector<Answer> feed(const QByteArray& bytes);

    // The body length that a header block announces (0 when none or not a number).
    static qint64 contentLength(const QByteArray& head);
    // The CSeq that a header block carries (none when it has none); -1 when its value is not a
    // number from 0 to 65535, which no request has.
    static std::optional<std::int32_t> cseq(const QByteArray& head);

private:
    QByteArray pending_;
    qint64 skipping_ = 0;  // bytes of an oversized body still to drop
};

}  // namespace kavora
