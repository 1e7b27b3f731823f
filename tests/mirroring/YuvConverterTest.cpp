// The BGRA -> YUV 4:2:0 conversion of the encoder: colours by BT.601 studio range, both plane
// layouts, scaling, a source with padded lines, and the buffers' pool.
#include "platform/linux/YuvConverter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/VideoEncoder.h"

namespace kavora {
namespace {

// Owns each frame, so a failed ASSERT that returns early still releases it. av_frame_free wants
// the pointer's address and nulls only this by-value copy.
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// B G R A in memory, lines of stride bytes; colour(x, y) as 0xRRGGBB.
template <typename Colour>
std::vector<std::uint8_t> bgra(int width, int height, int stride, Colour colour) {
    // Bytes past width * 4 in a line keep 0xee, so reading padding as picture shows up as a wrong
    // colour. The stride must be at least width * 4, or the last line writes past the end.
    std::vector<std::uint8_t> pixels(std::size_t(stride) * height, 0xee);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = colour(x, y);
            std::uint8_t* p = &pixels[std::size_t(y) * stride + std::size_t(x) * 4];
            // 0x336699 is stored as 99 66 33 ff.
            p[0] = rgb & 0xff;
            p[1] = (rgb >> 8) & 0xff;
            p[2] = (rgb >> 16) & 0xff;
            p[3] = 0xff;
        }
    return pixels;
}

struct Yuv {
    int y, u, v;
};
// Reads one pixel from either plane layout. Lines are stepped by linesize, as they may be longer
// than the picture is wide. Each 2 x 2 block shares one chroma sample: pixel (63, 47) uses chroma
// (31, 23). NV12 interleaves U and V, so x = 10 gives cx = 5 and bytes 10 and 11 of the line.
Yuv sampleAt(const AVFrame* f, int x, int y) {
    const int cx = x / 2, cy = y / 2;
    const int luma = f->data[0][y * f->linesize[0] + x];
    if (f->format == AV_PIX_FMT_NV12)
        return {luma, f->data[1][cy * f->linesize[1] + cx * 2],
                f->data[1][cy * f->linesize[1] + cx * 2 + 1]};
    return {luma, f->data[1][cy * f->linesize[1] + cx], f->data[2][cy * f->linesize[2] + cx]};
}

struct ColourCase {
    const char* name;
    std::uint32_t rgb;
    Yuv expected;  // BT.601, studio range
};
// Red and blue differ in all three values, so swapped channels can't pass.
const ColourCase kColours[] = {
    {"black", 0x000000, {16, 128, 128}}, {"white", 0xffffff, {235, 128, 128}},
    {"red", 0xff0000, {81, 90, 240}},    {"green", 0x00ff00, {145, 54, 34}},
    {"blue", 0x0000ff, {41, 240, 110}},  {"grey", 0x808080, {126, 128, 128}},
};

struct LayoutCase {
    const char* name;
    AVPixelFormat format;
    int sourceWidth, sourceHeight, stride;  // the source; the frame is 64 x 48
};
// All sources are 4:3 like the frame: 160 x 120 shrinks by 2.5 and 40 x 30 grows by 1.6, both to
// 64 x 48.
const LayoutCase kLayouts[] = {
    {"planar, same size", AV_PIX_FMT_YUV420P, 64, 48, 64 * 4},
    {"NV12, same size", AV_PIX_FMT_NV12, 64, 48, 64 * 4},
    {"planar, lines padded", AV_PIX_FMT_YUV420P, 64, 48, 64 * 4 + 96},
    {"planar, scaled down", AV_PIX_FMT_YUV420P, 160, 120, 160 * 4},
    {"NV12, scaled down", AV_PIX_FMT_NV12, 160, 120, 160 * 4 + 32},
    {"planar, scaled up", AV_PIX_FMT_YUV420P, 40, 30, 40 * 4},
};

TEST(YuvConverter, SolidColoursInEveryLayout) {
    for (const auto& layout : kLayouts) {
        // One converter serves all the colours of a layout, so a picture left over from the
        // previous colour would fail the next.
        YuvConverter converter(64, 48, layout.format);
        for (const auto& c : kColours) {
            SCOPED_TRACE(std::string(layout.name) + ", " + c.name);
            const auto pixels = bgra(layout.sourceWidth, layout.sourceHeight, layout.stride,
                                     [&](int, int) { return c.rgb; });
            FramePtr frame(av_frame_alloc());
            ASSERT_TRUE(converter.convert(
                {pixels.data(), layout.sourceWidth, layout.sourceHeight, layout.stride},
                frame.get()));
            // av_frame_alloc gives a frame without size, format or planes; these values must come
            // from convert.
            EXPECT_EQ(frame->width, 64);
            EXPECT_EQ(frame->height, 48);
            EXPECT_EQ(frame->format, layout.format);
            // Odd steps reach both even and odd coordinates, hence all positions within a chroma
            // block.
            for (int y = 0; y < 48; y += 7)
                for (int x = 0; x < 64; x += 5) {
                    const Yuv s = sampleAt(frame.get(), x, y);
                    // ASSERT ends the whole test at the first bad sample; the tolerance of 2
                    // allows for rounding.
                    ASSERT_LE(std::abs(s.y - c.expected.y), 2) << x << "," << y;
                    ASSERT_LE(std::abs(s.u - c.expected.u), 2) << x << "," << y;
                    ASSERT_LE(std::abs(s.v - c.expected.v), 2) << x << "," << y;
                }
        }
    }
}

// The seam at x = 80 lands on 80 / 2.5 = 32. Columns 26 and 38 lie six pixels to either side,
// three chroma samples, which keeps them clear of blending at the edge. V tells red (240) from
// blue (110), and U tells blue (240) from red (90).
TEST(YuvConverter, ScalingKeepsThePictureInPlace) {
    // Left half red, right half blue, scaled from 2.5 times the size.
    const auto pixels =
        bgra(160, 120, 160 * 4, [](int x, int) { return x < 80 ? 0xff0000u : 0x0000ffu; });
    YuvConverter converter(64, 48, AV_PIX_FMT_YUV420P);
    FramePtr frame(av_frame_alloc());
    ASSERT_TRUE(converter.convert({pixels.data(), 160, 120, 160 * 4}, frame.get()));
    for (int y = 0; y < 48; y += 6) {
        EXPECT_NEAR(sampleAt(frame.get(), 4, y).v, 240, 3);   // red
        EXPECT_NEAR(sampleAt(frame.get(), 26, y).v, 240, 3);  // still red left of the seam
        EXPECT_NEAR(sampleAt(frame.get(), 38, y).u, 240, 3);  // blue right of it
        EXPECT_NEAR(sampleAt(frame.get(), 60, y).u, 240, 3);
    }
}

TEST(YuvConverter, BuffersComeBackToThePoolAndOutliveTheConverter) {
    const auto pixels = bgra(64, 48, 64 * 4, [](int, int) { return 0x336699u; });
    auto converter = std::make_unique<YuvConverter>(64, 48, AV_PIX_FMT_YUV420P);
    FramePtr first(av_frame_alloc());
    ASSERT_TRUE(converter->convert({pixels.data(), 64, 48, 64 * 4}, first.get()));
    // Kept for comparing addresses only; it isn't read through once the frame is released.
    const std::uint8_t* firstPlane = first->data[0];
    FramePtr second(av_frame_alloc());
    ASSERT_TRUE(converter->convert({pixels.data(), 64, 48, 64 * 4}, second.get()));
    EXPECT_NE(second->data[0], firstPlane);  // both in use: two buffers
    // Drops the only reference to the first buffer, which must happen before the third convert for
    // it to be reused.
    first.reset();
    FramePtr third(av_frame_alloc());
    ASSERT_TRUE(converter->convert({pixels.data(), 64, 48, 64 * 4}, third.get()));
    EXPECT_EQ(third->data[0], firstPlane);  // the one given back is taken again
    // A frame still held (a kept picture) stays readable after its converter has gone.
    converter.reset();
    // Both frames hold the same picture in different buffers, so the luma must match exactly.
    EXPECT_NEAR(sampleAt(third.get(), 10, 10).y, sampleAt(second.get(), 10, 10).y, 0);
    FramePtr copy(av_frame_alloc());
    // Adds a reference to the same buffers, so releasing third leaves the data alive for copy.
    ASSERT_EQ(av_frame_ref(copy.get(), third.get()), 0);  // as the encoder takes it
    third.reset();
    // The last pixel of the frame; 0x336699 has a luma near 95, well above black's 16.
    EXPECT_GT(sampleAt(copy.get(), 63, 47).y, 16);
}

TEST(YuvConverter, NoPictureIsNoFrame) {
    YuvConverter converter(64, 48, AV_PIX_FMT_YUV420P);
    FramePtr frame(av_frame_alloc());
    // Size and stride are valid here, which leaves the null pointer as the only reason to refuse.
    EXPECT_FALSE(converter.convert({nullptr, 64, 48, 256}, frame.get()));
    EXPECT_FALSE(converter.convert({nullptr, 0, 0, 0}, frame.get()));
}

}  // namespace
}  // namespace kavora
