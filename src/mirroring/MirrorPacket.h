#pragma once
// Packets of the mirror stream: the 128-byte header (see streamserver/mirror_packet_header.h)
// followed by the payload, stamped with the send time of a monotonic millisecond clock.
#include <QByteArray>
#include <cstdint>

#include "streamserver/mirror_packet_header.h"

namespace kavora {

// Milliseconds of the host's monotonic clock (time since boot, unaffected by clock changes).
std::uint64_t mirrorTickMs();

// The 128 header bytes for a payload of the given length, sent at tickMs.
QByteArray mirrorPacketHeader(std::uint16_t type, std::uint32_t payloadLength,
                              std::uint64_t tickMs);
// Header and payload joined into the one buffer that goes out with one write.
QByteArray mirrorPacket(std::uint16_t type, const QByteArray& payload, std::uint64_t tickMs);

}  // namespace kavora
