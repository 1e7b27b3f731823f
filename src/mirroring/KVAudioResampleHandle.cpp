/*
 * Turns interleaved PCM from one sample format, channel count and rate into another. Set-up
 * describes both sides, refuses what the sample code cannot handle and creates a libswresample
 * context only when the rates differ. Same-rate buffers go straight through convertFrames, which
 * reads each sample as a double and writes it in the output format. For a rate change the context
 * runs first and convertFrames then maps the channels. The context carries filter state between
 * calls, so buffers must come in stream order.
 */
#include "mirroring/KVAudioResampleHandle.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/Logger.h"

namespace kavora {
namespace {

// Also the size of the frame buffer in convertFrames, so supported() has to refuse more channels
// than this.
constexpr std::uint32_t kMaxChannels = 8;
constexpr double kMaxSampleRate = 768000;

enum class SampleKind { None, Int16, Int32, Float32 };

// Flags and bit depth must both match: 16-bit float, 24-bit integer or flags of 0 give None, which
// supported() refuses.
SampleKind sampleKind(const PcmStreamDescription& d) {
    if (d.mFormatFlags == kPcmFlagsInteger && d.mBitsPerChannel == 16) return SampleKind::Int16;
    if (d.mFormatFlags == kPcmFlagsInteger && d.mBitsPerChannel == 32) return SampleKind::Int32;
    if (d.mFormatFlags == kPcmFlagsFloat && d.mBitsPerChannel == 32) return SampleKind::Float32;
    return SampleKind::None;
}

bool supported(const PcmStreamDescription& d) {
    // Rates must be whole numbers because set-up casts them to int for libswresample, so 44100.5
    // is refused. A NaN rate fails the comparisons and is refused as well.
    return sampleKind(d) != SampleKind::None && d.mChannelsPerFrame >= 1 &&
           d.mChannelsPerFrame <= kMaxChannels && d.mSampleRate >= 1 &&
           d.mSampleRate <= kMaxSampleRate && d.mSampleRate == std::floor(d.mSampleRate);
}

AVSampleFormat avFormat(SampleKind kind) {
    switch (kind) {
        case SampleKind::Int16:
            return AV_SAMPLE_FMT_S16;
        case SampleKind::Int32:
            return AV_SAMPLE_FMT_S32;
        case SampleKind::Float32:
            return AV_SAMPLE_FMT_FLT;
        case SampleKind::None:
            break;
    }
    return AV_SAMPLE_FMT_NONE;
}

// An unknown format code leaves mFormatFlags at 0, so supported() later refuses the description.
// Byte sizes count all channels: 2 channels of 32 bits make 8 bytes per frame.
PcmStreamDescription describe(double rate, std::uint32_t channels, std::uint32_t bits,
                              std::uint32_t format) {
    PcmStreamDescription d;
    d.mSampleRate = rate;
    if (format == KVAudioResampleHandle::kFormatInteger) d.mFormatFlags = kPcmFlagsInteger;
    if (format == KVAudioResampleHandle::kFormatFloat) d.mFormatFlags = kPcmFlagsFloat;
    d.mBytesPerPacket = channels * (bits / 8);
    d.mFramesPerPacket = 1;
    d.mBytesPerFrame = channels * (bits / 8);
    d.mChannelsPerFrame = channels;
    d.mBitsPerChannel = bits;
    return d;
}

// Samples as doubles in [-1, 1): integers scale by their full range.
double readSample(const char* p, SampleKind kind) {
    switch (kind) {
        case SampleKind::Int16: {
            std::int16_t v;
            std::memcpy(&v, p, sizeof v);
            return v / 32768.0;
        }
        case SampleKind::Int32: {
            std::int32_t v;
            std::memcpy(&v, p, sizeof v);
            return v / 2147483648.0;
        }
        case SampleKind::Float32: {
            float v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        case SampleKind::None:
            break;
    }
    return 0;
}

// Integers round to the nearest step and clip to their range; NaN becomes silence.
template <typename Int>
Int toInteger(double v, double scale) {
    if (std::isnan(v)) return 0;
    const double scaled = std::nearbyint(v * scale);
    // Clipping comes before the cast, since casting a double outside the integer's range is
    // undefined. Full scale needs it: 1.0 * 32768 is 32768, one above the largest 16-bit value,
    // and becomes 32767.
    if (scaled >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    if (scaled <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(scaled);
}

void writeSample(char* p, SampleKind kind, double v) {
    switch (kind) {
        case SampleKind::Int16: {
            const std::int16_t s = toInteger<std::int16_t>(v, 32768.0);
            std::memcpy(p, &s, sizeof s);
            break;
        }
        case SampleKind::Int32: {
            const std::int32_t s = toInteger<std::int32_t>(v, 2147483648.0);
            std::memcpy(p, &s, sizeof s);
            break;
        }
        case SampleKind::Float32: {
            const float s = static_cast<float>(v);
            std::memcpy(p, &s, sizeof s);
            break;
        }
        case SampleKind::None:
            break;
    }
}

// Converts frames sample by sample. Mono spreads to every output channel, several channels fold
// to mono by their mean, otherwise channels map one to one and extra output channels are silent.
void convertFrames(const char* in, SampleKind inKind, std::uint32_t inChannels, char* out,
                   SampleKind outKind, std::uint32_t outChannels, std::size_t frames) {
    const std::size_t inSample = inKind == SampleKind::Int16 ? 2 : 4;
    const std::size_t outSample = outKind == SampleKind::Int16 ? 2 : 4;
    double frame[kMaxChannels];
    for (std::size_t f = 0; f < frames; ++f) {
        // The whole input frame is read first, because folding to mono needs all of its channels
        // for one output sample.
        for (std::uint32_t c = 0; c < inChannels; ++c)
            frame[c] = readSample(in + c * inSample, inKind);
        for (std::uint32_t c = 0; c < outChannels; ++c) {
            double v;
            if (inChannels == outChannels) {
                v = frame[c];
            } else if (inChannels == 1) {
                v = frame[0];
            } else if (outChannels == 1) {
                v = 0;
                for (std::uint32_t i = 0; i < inChannels; ++i)
                    v += frame[i];
                // Dividing by the channel count keeps the result within the range of the inputs:
                // 0.5 and -0.25 give 0.125.
                v /= inChannels;
            } else {
                v = c < inChannels ? frame[c] : 0.0;
            }
            writeSample(out + c * outSample, outKind, v);
        }
        in += inChannels * inSample;
        out += outChannels * outSample;
    }
}

}  // namespace

void KVAudioResampleHandle::SwrDeleter::operator()(SwrContext* context) const {
    swr_free(&context);
}

KVAudioResampleHandle::KVAudioResampleHandle() = default;
KVAudioResampleHandle::~KVAudioResampleHandle() = default;

void KVAudioResampleHandle::initWithInputSampleRate(
    double inputSampleRate, std::uint32_t inputChannels, std::uint32_t inputBitDepth,
    std::uint32_t inputFormat, double outputSampleRate, std::uint32_t outputChannels,
    std::uint32_t outputBitDepth, std::uint32_t outputFormat) {
    inputFormat_ = describe(inputSampleRate, inputChannels, inputBitDepth, inputFormat);
    outputFormat_ = describe(outputSampleRate, outputChannels, outputBitDepth, outputFormat);
    // Cleared before the checks, so that a repeated set-up that fails cannot go on with the
    // earlier converter or its filter state.
    ready_ = false;
    resampler_.reset();
    if (!supported(inputFormat_) || !supported(outputFormat_)) {
        KVLogError("AudioConverterNew failed with status {}", kStatusFormatNotSupported);
        return;
    }
    if (inputFormat_.mSampleRate != outputFormat_.mSampleRate) {
        // The filter changes the rate and the sample type; channels are mapped afterwards.
        AVChannelLayout layout;
        av_channel_layout_default(&layout, static_cast<int>(inputChannels));
        SwrContext* context = nullptr;
        // The same layout is passed for both sides, so libswresample neither mixes nor drops
        // channels.
        int status = swr_alloc_set_opts2(&context, &layout, avFormat(sampleKind(outputFormat_)),
                                         static_cast<int>(outputSampleRate), &layout,
                                         avFormat(sampleKind(inputFormat_)),
                                         static_cast<int>(inputSampleRate), 0, nullptr);
        // Ownership passes to resampler_ before the status is looked at, so the context is
        // released on the failure path too.
        resampler_.reset(context);
        if (status >= 0) status = swr_init(context);
        av_channel_layout_uninit(&layout);
        if (status < 0) {
            KVLogError("AudioConverterNew failed with status {}", status);
            resampler_.reset();
            return;
        }
    }
    ready_ = true;
}

std::optional<QByteArray> KVAudioResampleHandle::resamplePCMData1(const QByteArray& data) {
    // The ready check also keeps the division below from a frame size of 0. With a rate change set
    // up this call is refused, since convertFrames yields exactly one output frame per input
    // frame.
    if (!ready_ || inputFormat_.mSampleRate != outputFormat_.mSampleRate) {
        KVLogError("AudioConverterConvertComplexBuffer failed with status {}",
                   ready_ ? kStatusFormatNotSupported : kStatusNoConverter);
        return std::nullopt;
    }
    // 1030 bytes of 32-bit float stereo hold 128 frames of 8 bytes; the last 6 bytes are left out,
    // and 16-bit stereo output takes 512 bytes.
    const std::size_t frames = static_cast<std::size_t>(data.size()) / inputFormat_.mBytesPerFrame;
    QByteArray out(static_cast<qsizetype>(frames * outputFormat_.mBytesPerFrame),
                   Qt::Uninitialized);
    convertFrames(data.constData(), sampleKind(inputFormat_), inputFormat_.mChannelsPerFrame,
                  out.data(), sampleKind(outputFormat_), outputFormat_.mChannelsPerFrame, frames);
    return out;
}

std::optional<QByteArray> KVAudioResampleHandle::resamplePCMData2(const QByteArray& data) {
    if (ready_ && !resampler_) return resamplePCMData1(data);  // nothing to resample
    if (!ready_) {
        KVLogError("Error converting audio data: {}", kStatusNoConverter);
        return std::nullopt;
    }
    const int inFrames = static_cast<int>(data.size() / inputFormat_.mBytesPerFrame);
    if (inFrames == 0) return QByteArray();  // an empty input would drain the filter
    const std::uint32_t channels = inputFormat_.mChannelsPerFrame;
    const SampleKind outKind = sampleKind(outputFormat_);
    const std::size_t outSample = outputFormat_.mBitsPerChannel / 8;

    // An upper bound that also counts samples still held in the filter; the actual number is known
    // only after the conversion.
    const int capacity = swr_get_out_samples(resampler_.get(), inFrames);
    if (capacity < 0) {
        KVLogError("Error converting audio data: {}", capacity);
        return std::nullopt;
    }
    // Sized by the input's channels but the output's sample size: mono to 16-bit stereo needs 2
    // bytes per frame here and 4 in out.
    std::vector<char> resampled(static_cast<std::size_t>(capacity) * channels * outSample);
    auto* outPlane = reinterpret_cast<std::uint8_t*>(resampled.data());
    const auto* inPlane = reinterpret_cast<const std::uint8_t*>(data.constData());
    const int produced = swr_convert(resampler_.get(), &outPlane, capacity, &inPlane, inFrames);
    if (produced < 0) {
        KVLogError("Error converting audio data: {}", produced);
        return std::nullopt;
    }
    // Sized by the frames really produced, which may be fewer than capacity, even none while the
    // filter fills.
    QByteArray out(static_cast<qsizetype>(produced) * outputFormat_.mBytesPerFrame,
                   Qt::Uninitialized);
    // Input and output kind are the same here, so only the channel mapping has an effect.
    convertFrames(resampled.data(), outKind, channels, out.data(), outKind,
                  outputFormat_.mChannelsPerFrame, static_cast<std::size_t>(produced));
    return out;
}

}  // namespace kavora
