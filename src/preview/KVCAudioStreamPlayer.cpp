/*
 * Fills in a stream format from the values given at construction, works out its two byte sizes
 * from the others, and ignores the play, pause and stop calls.
 */
#include "preview/KVCAudioStreamPlayer.h"

namespace kavora {

KVCAudioStreamPlayer::KVCAudioStreamPlayer(std::int64_t sampleRate, std::uint32_t formatID,
                                           std::uint32_t formatFlags, std::int64_t channelsPerFrame,
                                           std::int64_t bitsPerChannel,
                                           std::int64_t framesPerPacket) {
    format_.sampleRate = static_cast<double>(sampleRate);
    format_.formatID = formatID;
    format_.formatFlags = formatFlags;
    format_.channelsPerFrame = static_cast<std::uint32_t>(channelsPerFrame);
    format_.bitsPerChannel = static_cast<std::uint32_t>(bitsPerChannel);
    // Whole bytes per sample times channels: 2 channels of 16 bits make 2 * 2 = 4 bytes per frame,
    // and with 1 frame per packet also 4 bytes per packet below.
    format_.bytesPerFrame = format_.channelsPerFrame * (format_.bitsPerChannel / 8);
    format_.framesPerPacket = static_cast<std::uint32_t>(framesPerPacket);
    format_.bytesPerPacket = format_.bytesPerFrame * format_.framesPerPacket;
}

KVCAudioStreamPlayer::~KVCAudioStreamPlayer() = default;

void KVCAudioStreamPlayer::play(const QByteArray& /*pcm*/) {}

void KVCAudioStreamPlayer::pause() {}

void KVCAudioStreamPlayer::stop() {}

}  // namespace kavora
