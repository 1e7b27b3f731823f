#pragma once
// The 50-byte command datagram that every UDP command to a receiver's port 48689 uses: five
// big-endian 32-bit words (kind, zero, zero, command length, zero), then the command text from
// byte 20, zero-filled to the end. Discovery and the snapshot preview both send it.
#include <QByteArray>
#include <cstdint>

namespace kavora {

namespace CommandDatagram {
inline constexpr int kSize = 50;
inline constexpr int kTextOffset = 20;
inline constexpr int kMaxTextLength = kSize - kTextOffset;

inline constexpr std::uint32_t kKindDiscovery = 0;
inline constexpr char kDiscoveryCommand[] = "FindPelkoBox:";
inline constexpr std::uint32_t kKindSnapshot = 26;
inline constexpr char kSnapshotCommand[] = "getScreenCap";

// The datagram for one command; a text longer than 30 bytes is cut to 30 (and its length word
// says 30), so that the datagram keeps its size.
QByteArray build(std::uint32_t kind, const QByteArray& command);
}  // namespace CommandDatagram

}  // namespace kavora
