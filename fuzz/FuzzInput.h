#pragma once
// The input of a reader's target: the bytes a receiver sends, and the size of the reads they
// arrive in (the input's last byte, plus one), so that libFuzzer varies both. A reader must give
// the same messages for every size of the reads unless its framing says otherwise.
#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/MessageFramer.h"

namespace kavora::fuzz {

struct StreamInReads {
    QByteArray stream;
    qsizetype readSize = 1;

    static std::optional<StreamInReads> of(const std::uint8_t* data, std::size_t size) {
        if (size == 0) return std::nullopt;
        return StreamInReads{QByteArray(reinterpret_cast<const char*>(data), qsizetype(size - 1)),
                             qsizetype(data[size - 1]) + 1};
    }

    // Hands every read to read, in order.
    template <typename Read>
    void forEachRead(Read&& read) const {
        for (qsizetype at = 0; at < stream.size(); at += readSize)
            read(stream.mid(at, readSize));
    }

    // The messages the framer cuts from the reads; nothing may wait beyond its cap.
    QList<QByteArray> framed(MessageFramer framer) const {
        QList<QByteArray> messages;
        forEachRead([&](const QByteArray& read) {
            messages += framer.append(read);
            if (framer.pendingSize() > framer.maxSize()) __builtin_trap();
        });
        return messages;
    }
};

}  // namespace kavora::fuzz
