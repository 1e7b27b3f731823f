#include "discovery/CommandDatagram.h"

#include <algorithm>

#include "preview/BigEndian.h"

namespace kavora::CommandDatagram {

QByteArray build(std::uint32_t kind, const QByteArray& command) {
    QByteArray datagram(kSize, '\0');
    auto* bytes = reinterpret_cast<std::uint8_t*>(datagram.data());
    const auto length =
        static_cast<std::uint32_t>(std::min<qsizetype>(command.size(), kMaxTextLength));
    writeBigEndianInt32(bytes, 0, kind);
    writeBigEndianInt32(bytes, 12, length);
    std::copy_n(command.constData(), length, datagram.data() + kTextOffset);
    return datagram;
}

}  // namespace kavora::CommandDatagram
