#pragma once
// Big-endian integers in byte buffers, as the receiver's UDP commands carry them.
#include <cstddef>
#include <cstdint>

namespace kavora {

// Stores value at buffer + offset, most significant byte first (four bytes). The caller makes
// sure that the four bytes are inside the buffer.
void writeBigEndianInt32(std::uint8_t* buffer, std::size_t offset, std::uint32_t value);

}  // namespace kavora
