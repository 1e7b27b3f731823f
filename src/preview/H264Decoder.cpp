/*
 * Stores the delegate pointer and passes the abnormal end of the stream to it; the decoding and
 * watchdog methods have empty bodies.
 */
#include "preview/H264Decoder.h"

#include "core/Logger.h"

namespace kavora {

H264Decoder::H264Decoder() = default;
H264Decoder::~H264Decoder() = default;

void H264Decoder::setDelegate(H264DecoderDelegate* delegate) {
    delegate_ = delegate;
}

H264DecoderDelegate* H264Decoder::delegate() const {
    return delegate_;
}

void H264Decoder::decodeFrameData(const std::uint8_t* /*data*/, std::int32_t /*dataLen*/,
                                  std::int32_t /*firstFrameFlag*/, const QString& /*ipAddr*/) {}

void H264Decoder::destroy() {}

void H264Decoder::startDetectFirstFrame() {}

void H264Decoder::stopDetectFirstFrame() {}

void H264Decoder::exitPreviewForAbnormalBySelf() {
    // Read once, so the null check and the call use the same pointer even if another thread
    // changes the delegate in between.
    H264DecoderDelegate* delegate = delegate_;
    if (!delegate) return;
    KVLogInfo("here receive host preview abnormal stop!");
    delegate->exitPreview();
}

}  // namespace kavora
