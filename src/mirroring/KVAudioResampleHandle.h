#pragma once
// Converts buffers of interleaved linear PCM from one sample format, channel count and sample
// rate to another. Same-rate conversions are plain arithmetic on each buffer; a rate conversion
// runs through libswresample, whose filter keeps its state from one buffer to the next, so that
// consecutive buffers join without a seam and every input frame is used exactly once.
//
// An instance is set up once and then used from one thread at a time; nothing is locked.
#include <QByteArray>
#include <cstdint>
#include <memory>
#include <optional>

struct SwrContext;

namespace kavora {

// One side of the converter: packed, interleaved linear PCM.
struct PcmStreamDescription {
    double mSampleRate = 0;
    std::uint32_t mFormatFlags = 0;  // kPcmFlagsInteger, kPcmFlagsFloat, or 0 when unknown
    std::uint32_t mBytesPerPacket = 0;
    std::uint32_t mFramesPerPacket = 0;
    std::uint32_t mBytesPerFrame = 0;
    std::uint32_t mChannelsPerFrame = 0;
    std::uint32_t mBitsPerChannel = 0;
};

inline constexpr std::uint32_t kPcmFlagsInteger = 12;  // signed integer, packed
inline constexpr std::uint32_t kPcmFlagsFloat = 9;     // float, packed

class KVAudioResampleHandle {
public:
    // Format codes of the set-up call.
    static constexpr std::uint32_t kFormatInteger = 1;
    static constexpr std::uint32_t kFormatFloat = 2;

    // Status codes of failed calls (as the log lines show them).
    static constexpr int kStatusFormatNotSupported = 0x666d743f;  // 'fmt?'
    static constexpr int kStatusNoConverter = -50;

    KVAudioResampleHandle();
    ~KVAudioResampleHandle();
    KVAudioResampleHandle(const KVAudioResampleHandle&) = delete;
    KVAudioResampleHandle& operator=(const KVAudioResampleHandle&) = delete;

    // Fills both descriptions and creates the converter. Supported samples: 16- or 32-bit signed
    // integers and 32-bit floats, 1 to 8 channels, rates of 1 Hz to 768 kHz; anything else logs
    // and leaves no converter, so that every later conversion fails.
    void initWithInputSampleRate(double inputSampleRate, std::uint32_t inputChannels,
                                 std::uint32_t inputBitDepth, std::uint32_t inputFormat,
                                 double outputSampleRate, std::uint32_t outputChannels,
                                 std::uint32_t outputBitDepth, std::uint32_t outputFormat);

    // Same-rate conversion of the buffer's whole frames (trailing bytes of a partial frame are
    // ignored); none on failure.
    std::optional<QByteArray> resamplePCMData1(const QByteArray& data);
    std::optional<QByteArray> resamplePCMData3(const QByteArray& data) {
        return resamplePCMData1(data);
    }
    // Rate conversion of the buffer's whole frames, continuing from the previous buffer; the
    // filter's delay (a few frames) is held back until the following buffers arrive.
    std::optional<QByteArray> resamplePCMData2(const QByteArray& data);

    const PcmStreamDescription& inputFormat() const { return inputFormat_; }
    const PcmStreamDescription& outputFormat() const { return outputFormat_; }
    bool hasConverter() const { return ready_; }

private:
    struct SwrDeleter {
        void operator()(SwrContext* context) const;
    };

    PcmStreamDescription inputFormat_;
    PcmStreamDescription outputFormat_;
    bool ready_ = false;
    std::unique_ptr<SwrContext, SwrDeleter> resampler_;  // rate conversion only
};

}  // namespace kavora
