/*
 * Splits a 32-bit value into four bytes by shifting, so 0x01020304 is stored as 01 02 03 04.
 */
#include "preview/BigEndian.h"

namespace kavora {

void writeBigEndianInt32(std::uint8_t* buffer, std::size_t offset, std::uint32_t value) {
    buffer[offset] = static_cast<std::uint8_t>(value >> 24);
    buffer[offset + 1] = static_cast<std::uint8_t>(value >> 16);
    buffer[offset + 2] = static_cast<std::uint8_t>(value >> 8);
    buffer[offset + 3] = static_cast<std::uint8_t>(value);
}

}  // namespace kavora
