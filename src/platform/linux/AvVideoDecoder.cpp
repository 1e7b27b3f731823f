// VideoDecoder over libavcodec's H.264 decoder: the parameter sets as avcC extradata (4-byte
// lengths), one thread and low delay, so that each picture comes out of the call that gave its
// units; libswscale turns the picture into BGRA.
#include <cstring>

#include "platform/linux/AvHandles.h"
#include "platform/linux/LinuxPlatform.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace kavora {
namespace {

using av::CodecDeleter;
using av::FrameDeleter;
using av::PacketDeleter;
struct SwsDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// Owns a reference to the decoder's frame buffers rather than a copy of the pixels, so the picture
// stays readable after later decode() calls.
class AvDecodedPicture final : public DecodedPicture {
public:
    explicit AvDecodedPicture(std::unique_ptr<AVFrame, FrameDeleter> frame)
        : frame_(std::move(frame)) {}
    int width() const override { return frame_->width; }
    int height() const override { return frame_->height; }
    QByteArray packedPlanes() const override {
        const auto format = static_cast<AVPixelFormat>(frame_->format);
        // Alignment 1 leaves out the row padding that linesize may include: a 640x360 picture in
        // 4:2:0 with 8-bit samples takes 230400 + 2 * 57600 = 345600 bytes.
        const int size = av_image_get_buffer_size(format, frame_->width, frame_->height, 1);
        if (size <= 0) return {};
        QByteArray out(size, Qt::Uninitialized);
        av_image_copy_to_buffer(reinterpret_cast<std::uint8_t*>(out.data()), size, frame_->data,
                                frame_->linesize, format, frame_->width, frame_->height, 1);
        return out;
    }
    const AVFrame* frame() const { return frame_.get(); }

private:
    std::unique_ptr<AVFrame, FrameDeleter> frame_;
};

// avcC: version 1, profile, compatibility and level from the SPS, 4-byte lengths, one SPS, one
// PPS.
std::optional<QByteArray> avcConfiguration(const QByteArray& sps, const QByteArray& pps,
                                           QString* error) {
    // Bytes 1 to 3 of the SPS are read below, so it needs at least four; both sizes must fit the
    // 16-bit length fields of avcC.
    if (sps.size() < 4 || pps.isEmpty() || sps.size() > 0xFFFF || pps.size() > 0xFFFF) {
        if (error)
            *error =
                QStringLiteral("parameter sets of %1 and %2 bytes").arg(sps.size()).arg(pps.size());
        return std::nullopt;
    }
    QByteArray avcc;
    avcc.append(char(1)).append(sps[1]).append(sps[2]).append(sps[3]);
    // 0xFF is six reserved one bits and the length size minus one (3, so 4 bytes); 0xE1 is three
    // reserved one bits and an SPS count of 1.
    avcc.append(char(0xFF)).append(char(0xE1));
    // Lengths go high byte first: an SPS of 300 bytes is written as 0x01 0x2C, then its bytes.
    avcc.append(char(sps.size() >> 8)).append(char(sps.size())).append(sps);
    avcc.append(char(1));
    avcc.append(char(pps.size() >> 8)).append(char(pps.size())).append(pps);
    return avcc;
}

// One libavcodec session: open() configures it, and each decode() sends one packet and then drains
// what the decoder has ready. The context keeps reference pictures between calls, so the units
// must come in stream order.
class AvVideoDecoder final : public VideoDecoder {
public:
    static std::unique_ptr<VideoDecoder> open(const QByteArray& sps, const QByteArray& pps,
                                              QString* error) {
        const std::optional<QByteArray> avcc = avcConfiguration(sps, pps, error);
        if (!avcc) return nullptr;
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        if (!codec) {
            if (error) *error = QStringLiteral("no H.264 decoder in libavcodec");
            return nullptr;
        }
        // Held by owning handles from the start, so each early return below frees what was made.
        std::unique_ptr<AVCodecContext, CodecDeleter> context(avcodec_alloc_context3(codec));
        std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
        if (!context || !packet || !frame) {
            if (error) *error = QStringLiteral("out of memory");
            return nullptr;
        }
        // The context takes this buffer over and avcodec_free_context() frees it, so it must come
        // from libavutil's allocator. The zeroed padding is needed because the bitstream reader
        // may read past the end.
        context->extradata = static_cast<std::uint8_t*>(
            av_mallocz(static_cast<size_t>(avcc->size()) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!context->extradata) {
            if (error) *error = QStringLiteral("out of memory");
            return nullptr;
        }
        std::memcpy(context->extradata, avcc->constData(), static_cast<size_t>(avcc->size()));
        context->extradata_size = static_cast<int>(avcc->size());
        // Frame threading would hold pictures back, and decode() would then return without the
        // picture of the units it was just given.
        context->thread_count = 1;
        context->flags |= AV_CODEC_FLAG_LOW_DELAY;
        // The extradata must be set by now: opening the decoder parses it, and its avcC form tells
        // the decoder to expect lengths instead of start codes.
        const int rc = avcodec_open2(context.get(), codec, nullptr);
        if (rc < 0) {
            if (error) *error = av::errorText(rc);
            return nullptr;
        }
        return std::unique_ptr<VideoDecoder>(
            new AvVideoDecoder(std::move(context), std::move(packet)));
    }

    std::shared_ptr<const DecodedPicture> decode(const std::uint8_t* data, std::size_t length,
                                                 QString* error) override {
        // Cleared first, so that a null result with an empty text means "no picture" rather than a
        // failure.
        if (error) error->clear();
        // The packet size is an int and av_new_packet() adds padding to it, so the limit stays a
        // little below INT32_MAX.
        if (length == 0 || length > static_cast<std::size_t>(INT32_MAX) - 64) return nullptr;
        // The packet gets a buffer of its own, so the caller's data need only last for this call.
        int rc = av_new_packet(packet_.get(), static_cast<int>(length));
        if (rc < 0) {
            if (error) *error = av::errorText(rc);
            return nullptr;
        }
        std::memcpy(packet_->data, data, length);  // the decoder reads past the end: padding
        rc = avcodec_send_packet(context_.get(), packet_.get());
        // The decoder holds its own reference to what it accepted. Releasing ours before looking
        // at rc leaves the packet blank for the next call on the error path too.
        av_packet_unref(packet_.get());
        // EAGAIN means that output must be read first, which the loop below does.
        if (rc < 0 && rc != AVERROR(EAGAIN)) {
            if (error) *error = av::errorText(rc);
            return nullptr;
        }
        std::shared_ptr<const DecodedPicture> picture;
        // Reads until the decoder asks for more input (EAGAIN), so no picture is left to come out
        // of a later call. If several come out, the last one is returned.
        for (;;) {
            // A new frame each time round, because the picture takes the frame over.
            std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
            if (!frame) break;
            rc = avcodec_receive_frame(context_.get(), frame.get());
            if (rc < 0) {
                if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF && error) *error = av::errorText(rc);
                break;
            }
            picture = std::make_shared<AvDecodedPicture>(std::move(frame));
        }
        return picture;
    }

    bool convertToBgra(const DecodedPicture& picture, std::uint8_t* dst, int stride,
                       QString* error) override {
        // Only this class gives access to the AVFrame that the converter needs.
        const auto* av = dynamic_cast<const AvDecodedPicture*>(&picture);
        if (!av) {
            if (error) *error = QStringLiteral("not a picture of this decoder");
            return false;
        }
        const AVFrame* frame = av->frame();
        // sws_getCachedContext() returns the old converter if size and format still match;
        // otherwise it frees it and makes a new one. Ownership must therefore be given up with
        // release(): with get(), the reset() below could free it a second time.
        SwsContext* scaler = sws_getCachedContext(scaler_.release(), frame->width, frame->height,
                                                  static_cast<AVPixelFormat>(frame->format),
                                                  frame->width, frame->height, AV_PIX_FMT_BGRA,
                                                  SWS_BILINEAR, nullptr, nullptr, nullptr);
        scaler_.reset(scaler);
        if (!scaler) {
            if (error) *error = QStringLiteral("no converter to BGRA");
            return false;
        }
        // BGRA is packed, so only the first plane is used. The caller's buffer must hold stride *
        // height bytes, with a stride of at least four bytes a pixel: 5120 for a width of 1280.
        std::uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
        int strides[4] = {stride, 0, 0, 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        return true;
    }

private:
    AvVideoDecoder(std::unique_ptr<AVCodecContext, CodecDeleter> context,
                   std::unique_ptr<AVPacket, PacketDeleter> packet)
        : context_(std::move(context)), packet_(std::move(packet)) {}

    std::unique_ptr<AVCodecContext, CodecDeleter> context_;
    std::unique_ptr<AVPacket, PacketDeleter> packet_;
    // Null until the first convertToBgra(), then kept so that pictures of the same size and format
    // share one converter.
    std::unique_ptr<SwsContext, SwsDeleter> scaler_;
};

}  // namespace

std::unique_ptr<VideoDecoder> makeH264VideoDecoder(const QByteArray& sps, const QByteArray& pps,
                                                   QString* error) {
    return AvVideoDecoder::open(sps, pps, error);
}

}  // namespace kavora
