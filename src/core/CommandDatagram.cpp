#include "core/CommandDatagram.h"

#include <QtEndian>
#include <algorithm>

namespace kavora::CommandDatagram {

QByteArray build(std::uint32_t kind, const QByteArray& command) {
    QByteArray datagram(kSize, '\0');
    auto* bytes = reinterpret_cast<std::uint8_t*>(datagram.data());
    const auto length =
        static_cast<std::uint32_t>(std::min<qsizetype>(command.size(), kMaxTextLength));
    qToBigEndian(kind, bytes);
    qToBigEndian(length, bytes + 12);
    std::copy_n(command.constData(), length, datagram.data() + kTextOffset);
    return datagram;
}

}  // namespace kavora::CommandDatagram
