#include "mirroring/EncoderSettings.h"

#include <algorithm>

#include "core/Logger.h"

namespace kavora {

namespace {
std::int64_t roundUp(std::int64_t v, int to) {
    return (v + to - 1) / to * to;
}

std::optional<std::int64_t> integerValue(const QVariantMap& map, const char* key) {
    if (!map.contains(key)) return std::nullopt;
    bool ok = false;
    const qlonglong v = map.value(key).toString().trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}
}  // namespace

QSize fitEncodedSize(QSize capture, int roundTo) {
    std::int64_t w = capture.width(), h = capture.height();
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

EncoderRequest parseEncoderRequest(const QVariantMap& change) {
    EncoderRequest request;
    request.idrReq = integerValue(change, kEncoderReqIdr);
    request.idrInterval = integerValue(change, kEncoderIInterval);
    const auto width = integerValue(change, kEncoderWidth);
    const auto height = integerValue(change, kEncoderHeight);
    const auto fps = integerValue(change, kEncoderFps);
    if (!change.contains(kEncoderWidth) || !change.contains(kEncoderHeight) ||
        !change.contains(kEncoderFps))
        return request;
    auto inRange = [](const std::optional<std::int64_t>& v) {
        return v && *v >= kMinEncoderSide && *v <= kMaxEncoderSide;
    };
    if (!inRange(width) || !inRange(height) || !fps) {
        KVLogWarn("encoder change refused: size {} x {} fps {}",
                  change.value(kEncoderWidth).toString(), change.value(kEncoderHeight).toString(),
                  change.value(kEncoderFps).toString());
        return request;
    }
    std::int64_t bitrate = integerValue(change, kEncoderBitrate).value_or(0);
    if (bitrate <= 0)
        bitrate = 0;
    else
        bitrate = std::clamp(bitrate, kMinBitrate, kMaxBitrate);
    request.size =
        EncoderRequest::Size{*width, *height, std::clamp<std::int64_t>(*fps, 1, 60), bitrate};
    return request;
}

}  // namespace kavora
