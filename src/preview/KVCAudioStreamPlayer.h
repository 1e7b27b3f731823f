#pragma once
// Player for the PCM that a receiver streams back during host preview. Playback of the
// receiver's sound is switched off in this application (nothing turns it on), so this is the
// interface only: it takes the format and drops what it is given.
#include <QByteArray>
#include <cstdint>

namespace kavora {

class KVCAudioStreamPlayer {
public:
    struct Format {
        double sampleRate = 0;
        std::uint32_t formatID = 0;
        std::uint32_t formatFlags = 0;
        std::uint32_t channelsPerFrame = 0;
        std::uint32_t bitsPerChannel = 0;
        std::uint32_t bytesPerFrame = 0;
        std::uint32_t framesPerPacket = 0;
        std::uint32_t bytesPerPacket = 0;
    };
    // Linear PCM: 'lpcm'.
    static constexpr std::uint32_t kFormatLinearPCM = 0x6C70636D;
    // Three buffers of this size each.
    static constexpr int kBufferSize = 20480;

    KVCAudioStreamPlayer(std::int64_t sampleRate, std::uint32_t formatID, std::uint32_t formatFlags,
                         std::int64_t channelsPerFrame, std::int64_t bitsPerChannel,
                         std::int64_t framesPerPacket);
    virtual ~KVCAudioStreamPlayer();
    KVCAudioStreamPlayer(const KVCAudioStreamPlayer&) = delete;
    KVCAudioStreamPlayer& operator=(const KVCAudioStreamPlayer&) = delete;

    const Format& format() const { return format_; }

    // Queues PCM (at most kBufferSize bytes) for playback.
    virtual void play(const QByteArray& pcm);
    virtual void pause();
    // Stops at once and forgets the output; harmless when already stopped.
    virtual void stop();

private:
    Format format_;
};

}  // namespace kavora
