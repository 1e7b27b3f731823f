#include "platform/linux/YuvConverter.h"

#include <libyuv/convert_from_argb.h>
#include <libyuv/scale_argb.h>

#include "platform/VideoEncoder.h"

namespace kavora {
namespace {
// Lines start on 64-byte boundaries, the widest vector loads of the converter and the encoder.
constexpr int kAlign = 64;
int aligned(int n) {
    return (n + kAlign - 1) / kAlign * kAlign;
}
}  // namespace

YuvConverter::YuvConverter(int width, int height, AVPixelFormat format)
    : width_(width), height_(height), format_(format) {
    lumaStride_ = aligned(width_);
    // NV12 keeps U and V side by side in one plane of full width.
    chromaStride_ = format_ == AV_PIX_FMT_NV12 ? lumaStride_ : aligned(width_ / 2);
    lumaBytes_ = std::size_t(lumaStride_) * std::size_t(height_);
    chromaBytes_ = std::size_t(chromaStride_) * std::size_t(height_ / 2);
    const std::size_t planes = format_ == AV_PIX_FMT_NV12 ? 1 : 2;
    // Room past the end for readers that load whole vectors.
    pool_ = av_buffer_pool_init(lumaBytes_ + planes * chromaBytes_ + kAlign, av_buffer_alloc);
}

YuvConverter::~YuvConverter() {
    // The pool goes once the frames still out have come back.
    av_buffer_pool_uninit(&pool_);
}

bool YuvConverter::convert(const BgraPicture& picture, AVFrame* out) {
    if (!pool_ || !picture.bgra || picture.width <= 0 || picture.height <= 0) return false;
    AVBufferRef* buffer = av_buffer_pool_get(pool_);
    if (!buffer) return false;
    out->buf[0] = buffer;  // the frame owns it now
    out->format = format_;
    out->width = width_;
    out->height = height_;
    out->data[0] = buffer->data;
    out->linesize[0] = lumaStride_;
    out->data[1] = buffer->data + lumaBytes_;
    out->linesize[1] = chromaStride_;
    if (format_ != AV_PIX_FMT_NV12) {
        out->data[2] = buffer->data + lumaBytes_ + chromaBytes_;
        out->linesize[2] = chromaStride_;
    }

    const std::uint8_t* source = picture.bgra;
    int sourceStride = picture.stride;
    if (picture.width != width_ || picture.height != height_) {
        scaled_.resize(std::size_t(width_) * std::size_t(height_) * 4);
        if (libyuv::ARGBScale(picture.bgra, picture.stride, picture.width, picture.height,
                              scaled_.data(), width_ * 4, width_, height_,
                              libyuv::kFilterBilinear) != 0)
            return false;
        source = scaled_.data();
        sourceStride = width_ * 4;
    }
    // libyuv's "ARGB" is the little-endian word, B G R A in memory: the X server's layout.
    const int rc =
        format_ == AV_PIX_FMT_NV12
            ? libyuv::ARGBToNV12(source, sourceStride, out->data[0], out->linesize[0], out->data[1],
                                 out->linesize[1], width_, height_)
            : libyuv::ARGBToI420(source, sourceStride, out->data[0], out->linesize[0], out->data[1],
                                 out->linesize[1], out->data[2], out->linesize[2], width_, height_);
    return rc == 0;
}

}  // namespace kavora
