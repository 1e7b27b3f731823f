/*
 * Works out encoded sizes, bit rates and the limits of a requested change with plain functions
 * that keep no state. Both size functions shrink by the larger of the two side ratios, which keeps
 * the proportions and lets both sides fit.
 */
#include "mirroring/EncoderSettings.h"

#include <algorithm>

#include "core/Logger.h"

namespace kavora {

namespace {
std::int64_t roundUp(std::int64_t v, int to) {
    return (v + to - 1) / to * to;
}
}  // namespace

QSize fitEncodedSize(QSize capture, int roundTo) {
    std::int64_t w = capture.width(), h = capture.height();
    // The area decides, not the sides: 2560 x 800 is below the limit and keeps its size. 3440 x
    // 1440 is above it, with ratios 1.79 and 1.33; dividing by 1.79 gives a height of 803, rounded
    // up to 804, and a width of 1920.
    if (w * h > 1920 * 1080) {
        const float rw = static_cast<float>(w) / (w > h ? 1920.0f : 1080.0f);
        const float rh = static_cast<float>(h) / (w > h ? 1080.0f : 1920.0f);
        const float r = std::max(rw, rh);
        w = static_cast<std::int64_t>(static_cast<float>(w) / r);
        h = static_cast<std::int64_t>(static_cast<float>(h) / r);
    }
    return QSize(static_cast<int>(roundUp(w, roundTo)), static_cast<int>(roundUp(h, roundTo)));
}

QSize encoderChangeSize(QSize capture, std::int64_t width, std::int64_t height) {
    std::int64_t w = capture.width(), h = capture.height();
    // Never enlarges: a request of equal or greater area leaves the capture's size. A 1280 x 720
    // request for a 1080 x 1920 capture is turned, both ratios are 1.5, and the result is 720 x
    // 1280.
    if (width > 0 && height > 0 && width * height < w * h) {
        const float a = static_cast<float>(w) / static_cast<float>(w > h ? width : height);
        const float b = static_cast<float>(h) / static_cast<float>(w > h ? height : width);
        const float r = std::max(a, b);
        w = static_cast<std::int64_t>(static_cast<float>(w) / r);
        h = static_cast<std::int64_t>(static_cast<float>(h) / r);
    }
    return QSize(static_cast<int>(roundUp(w, 2)), static_cast<int>(roundUp(h, 2)));
}

EncoderRates encoderRates(std::int64_t encodedHeight, std::int64_t bitrate) {
    if (encodedHeight <= 1080) return {bitrate < 1 ? 3355443 : bitrate, 1048576, 1};
    return {bitrate < 1 ? 6710886 : bitrate, 2097152, 1};
}

std::optional<EncoderRequest::Size> checkedEncoderSize(std::int64_t width, std::int64_t height,
                                                       std::int64_t fps, std::int64_t bitrate) {
    const auto inRange = [](std::int64_t side) {
        return side >= kMinEncoderSide && side <= kMaxEncoderSide;
    };
    if (!inRange(width) || !inRange(height)) {
        KVLogWarn("encoder change refused: size {} x {} fps {}", width, height, fps);
        return std::nullopt;
    }
    // A missing bit rate stays 0 instead of being clamped to the minimum, so encoderRates() can
    // still choose the default by encoded height.
    return EncoderRequest::Size{width, height, fps < 1 ? kDefaultFps : std::min(fps, kMaxFps),
                                bitrate <= 0 ? 0 : std::clamp(bitrate, kMinBitrate, kMaxBitrate)};
}

}  // namespace kavora
