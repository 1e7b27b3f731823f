#pragma once
// The arithmetic of the encoder's settings: the encoded size for a capture rectangle, the size
// an encoder change asks for, the bit rates by encoded height, and the range check of the
// receiver's encoder-change request.
#include <QSize>
#include <cstdint>
#include <optional>

namespace kavora {

inline constexpr std::int64_t kDefaultFps = 20;
inline constexpr std::int64_t kMaxKeyFrameInterval = 1440000;  // frames: key frames by rule only

// A capture of w x h pixels above 1920 x 1080 in area is fitted into 1920 x 1080 (1080 x 1920
// when not landscape), then each side is rounded up to a multiple of roundTo.
QSize fitEncodedSize(QSize capture, int roundTo = 2);
// The size for a requested W x H: the capture shrunk to fit the request's area (the request read
// as landscape and turned for a portrait capture), rounded up to even numbers.
QSize encoderChangeSize(QSize capture, std::int64_t width, std::int64_t height);

struct EncoderRates {
    std::int64_t averageBitRate;  // bit/s
    std::int64_t dataRateLimitBytes;
    std::int64_t dataRateLimitSeconds;
};
// Up to 1080 lines: the request or 3355443 bit/s, limited to 1048576 bytes a second; above: the
// request or 6710886 bit/s, limited to 2097152 bytes a second.
EncoderRates encoderRates(std::int64_t encodedHeight, std::int64_t bitrate);

// An encoder change the receiver asks for, as the mirroring control client hands it to its video
// session. Each part is applied only when present.
struct EncoderRequest {
    std::optional<std::int64_t> idrReq;
    std::optional<std::int64_t> idrInterval;  // ms
    struct Size {
        std::int64_t width, height, fps;
        std::int64_t bitrate;  // bit/s; 0: the default of the encoded height
        bool operator==(const Size&) const = default;
    };
    // Only a size that passed checkedEncoderSize.
    std::optional<Size> size;
    bool operator==(const EncoderRequest&) const = default;
};

inline constexpr std::int64_t kMinEncoderSide = 64;
inline constexpr std::int64_t kMaxEncoderSide = 8192;
inline constexpr std::int64_t kMaxFps = 60;
inline constexpr std::int64_t kMinBitrate = 262144;     // 256 kbit/s
inline constexpr std::int64_t kMaxBitrate = 104857600;  // 100 Mbit/s

// The one check of the receiver's size, frame rate and bit rate. A side below 64 or above 8192
// is refused (logged): none. Odd sides are rounded up later like every size; a frame rate below 1
// is the default 20, one above 60 is 60; a bit rate of 0 or less means the default, others are
// clamped to 256 kbit/s - 100 Mbit/s.
std::optional<EncoderRequest::Size> checkedEncoderSize(std::int64_t width, std::int64_t height,
                                                       std::int64_t fps, std::int64_t bitrate);

}  // namespace kavora
