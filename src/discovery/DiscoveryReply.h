#pragma once
// A receiver's answer to discovery: UTF-8 text holding the marker "PelkoBox516Pro", fields
// separated by ":" (empty fields count). Field 1 is the name, field 2 the port (decimal), field 5
// the feature word and field 6 the frame rate (both hexadecimal, read only when present);
// the rest are not read. The receiver's address is the datagram's source.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "core/Device.h"

namespace kavora {

namespace DiscoveryReply {
inline constexpr char kMarker[] = "PelkoBox516Pro";

// The Device of an answer from host (dotted IPv4 text), or none when the datagram is not an
// answer: a source that is not IPv4, text that is not UTF-8, no marker, fewer than 3 fields.
std::optional<Device> parse(const QByteArray& payload, const QString& host);

// Hexadecimal digits read in 32 bits (of a longer field only the last eight digits count),
// as a signed value: "ffffffff" gives -1. Reading stops at the first character that is not a
// hexadecimal digit (a trailing line end or NUL costs nothing); no digit first gives 0.
std::int32_t parseHexField(const QByteArray& field);

// A decimal number from the start of the field: leading blanks skipped, an optional sign,
// reading stops at the first other character; 0 when no digit comes first; saturates at the
// limits of a signed 32-bit integer.
std::int32_t parseDecimalField(const QByteArray& field);
}  // namespace DiscoveryReply

}  // namespace kavora
