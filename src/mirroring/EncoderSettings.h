#pragma once
// The arithmetic of the encoder's settings: the encoded size for a capture rectangle, the size
// an encoder change asks for, the bit rates by encoded height, and the range check of the
// receiver's encoder-change request.
#include <QSize>
#include <QVariantMap>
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

// Keys of the encoder change posted by the mirroring control client (decimal texts).
inline constexpr char kEncoderWidth[] = "encoder_width";
inline constexpr char kEncoderHeight[] = "encoder_height";
inline constexpr char kEncoderFps[] = "encoder_fps";
inline constexpr char kEncoderReqIdr[] = "encoder_req_idr";
inline constexpr char kEncoderBitrate[] = "encoder_bitrate";
inline constexpr char kEncoderIInterval[] = "encoder_i_interval";

// The notifications that carry it; the session observes both, whichever the client posts.
inline constexpr char kChangeEncoderAttributeRelated[] = "changeEncoderAttributeRelated";
inline constexpr char kChangeEncoderAttributeRelatedForM1[] = "changeEncoderAttributeRelatedForM1";

struct EncoderRequest {
    std::optional<std::int64_t> idrReq;
    std::optional<std::int64_t> idrInterval;  // ms
    // Present only when width, height and fps all are, and they passed the range check.
    struct Size {
        std::int64_t width, height, fps, bitrate;
    };
    std::optional<Size> size;
};

inline constexpr std::int64_t kMinEncoderSide = 64;
inline constexpr std::int64_t kMaxEncoderSide = 8192;
inline constexpr std::int64_t kMinBitrate = 262144;     // 256 kbit/s
inline constexpr std::int64_t kMaxBitrate = 104857600;  // 100 Mbit/s

// Reads the request. A size below 64 or above 8192 on either side (or unreadable) is refused
// and logged; odd sides are later rounded up like every size; fps is clamped to 1-60; a bit rate
// of 0 or less means the default, others are clamped to 256 kbit/s - 100 Mbit/s.
EncoderRequest parseEncoderRequest(const QVariantMap& change);

}  // namespace kavora
