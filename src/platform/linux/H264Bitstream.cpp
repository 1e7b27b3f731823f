/*
 * Converts H.264 buffers between start-code and length-prefixed framing. Both splitters return
 * copies of the units in stream order, and annexBToLengthPrefixed() builds on splitAnnexB().
 */
#include "platform/linux/H264Bitstream.h"

#include <cstdint>

namespace kavora {

QList<QByteArray> splitAnnexB(const QByteArray& b) {
    QList<QByteArray> units;
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.constData());
    const qsizetype n = b.size();
    // Start of the current unit, or -1 until the first start code; bytes before that code are
    // dropped.
    qsizetype start = -1;
    for (qsizetype i = 0; i + 2 < n;) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
            if (start >= 0) {
                qsizetype end = i;
                // In 00 00 01 65 00 00 00 01 41 the second code is found at index 5, and end steps
                // back to 4, leaving the unit 65.
                while (end > start && p[end - 1] == 0)
                    --end;  // a 4-byte code's leading zero
                units.append(b.mid(start, end - start));
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    if (start >= 0 && start < n) units.append(b.mid(start));
    return units;
}

QList<QByteArray> splitLengthPrefixed(const QByteArray& b) {
    QList<QByteArray> units;
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.constData());
    qsizetype at = 0;
    while (at + 4 <= b.size()) {
        const qsizetype len = (qsizetype(p[at]) << 24) | (qsizetype(p[at + 1]) << 16) |
                              (qsizetype(p[at + 2]) << 8) | p[at + 3];
        // A length beyond the buffer ends the split; the complete units before it are kept.
        if (len > b.size() - at - 4) break;
        units.append(b.mid(at + 4, len));
        at += 4 + len;
    }
    return units;
}

QByteArray annexBToLengthPrefixed(const QByteArray& annexB) {
    QByteArray out;
    out.reserve(annexB.size() + 16);
    for (const QByteArray& unit : splitAnnexB(annexB)) {
        const auto len = static_cast<std::uint32_t>(unit.size());
        // Big-endian, as splitLengthPrefixed() reads it: 300 bytes give 0, 0, 1, 44.
        const char prefix[4] = {char(len >> 24), char(len >> 16), char(len >> 8), char(len)};
        out.append(prefix, 4).append(unit);
    }
    return out;
}

}  // namespace kavora
