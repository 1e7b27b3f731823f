#pragma once
// Turns BGRA pictures into YUV 4:2:0 frames of one size with libyuv: planar (I420) for the
// software encoder, NV12 for the hardware one, BT.601 studio range as the encoders expect; a
// picture of another size is scaled first (bilinear). The source pixels are read where they lie
// (the shared-memory grab, no copy), and the frames' buffers come from a pool that takes each one
// back when its last reference goes, so a running cast allocates no picture memory. Used on one
// thread; the frames it made may be used and freed on any.
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace kavora {

struct BgraPicture;

class YuvConverter {
public:
    // format: AV_PIX_FMT_YUV420P or AV_PIX_FMT_NV12; width and height even.
    YuvConverter(int width, int height, AVPixelFormat format);
    ~YuvConverter();
    YuvConverter(const YuvConverter&) = delete;
    YuvConverter& operator=(const YuvConverter&) = delete;

    // Fills out (an empty frame) with the converted picture; false without memory.
    bool convert(const BgraPicture& picture, AVFrame* out);

private:
    int width_, height_;
    AVPixelFormat format_;
    int lumaStride_, chromaStride_;
    std::size_t lumaBytes_, chromaBytes_;
    AVBufferPool* pool_ = nullptr;
    std::vector<std::uint8_t> scaled_;  // BGRA at the frame size, when the source is another
};

}  // namespace kavora
