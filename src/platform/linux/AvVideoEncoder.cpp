// VideoEncoder over libavcodec: libx264 (zero-latency tuning, no B-frames, IDR only on request)
// or h264_vaapi where a render node exists; YuvConverter turns BGRA into YUV 4:2:0 at the encoded
// size, into pooled buffers.
#include <QDir>
#include <QThread>
#include <algorithm>

#include "platform/linux/AvHandles.h"
#include "platform/linux/H264Bitstream.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/YuvConverter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace kavora {
namespace {

using av::CodecDeleter;
using av::FrameDeleter;
using av::PacketDeleter;
// Holds the converted pixels in system memory for both encoders; encode() does the upload for the
// hardware one. The frame is null when its allocation failed, which convert() checks.
struct AvPicture final : EncoderPicture {
    std::unique_ptr<AVFrame, FrameDeleter> frame{av_frame_alloc()};
};

// Gives up one reference only; the device lives on while a frames context made from it still holds
// another.
struct BufferDeleter {
    void operator()(AVBufferRef* b) const { av_buffer_unref(&b); }
};

class AvVideoEncoder final : public VideoEncoder {
public:
    bool open(const VideoEncoderConfig& config, const QString& renderNode) {
        config_ = config;
        hardware_ = !renderNode.isEmpty();
        const char* codecName = hardware_ ? "h264_vaapi" : "libx264";
        const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
        if (!codec) {
            error_ = QStringLiteral("no %1 encoder in libavcodec").arg(codecName);
            return false;
        }
        name_ = QString::fromLatin1(codec->name);
        ctx_.reset(avcodec_alloc_context3(codec));
        packet_.reset(av_packet_alloc());
        if (!ctx_ || !packet_) return false;

        AVCodecContext* c = ctx_.get();
        c->width = config.width;
        c->height = config.height;
        c->time_base = AVRational{1, std::max(config.fps, 1)};
        c->framerate = AVRational{std::max(config.fps, 1), 1};
        c->gop_size =
            config.maxKeyFrameInterval > 0
                ? static_cast<int>(std::min<std::int64_t>(config.maxKeyFrameInterval, INT32_MAX))
                : -1;
        c->max_b_frames = 0;
        c->bit_rate = config.averageBitRate;
        if (config.dataRateLimitBytes > 0) {
            const std::int64_t seconds = std::max<std::int64_t>(config.dataRateLimitSeconds, 1);
            c->rc_max_rate = config.dataRateLimitBytes * 8 / seconds;
            c->rc_buffer_size = static_cast<int>(config.dataRateLimitBytes * 8);
        }
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int threads = config.threads;
        if (threads <= 0)
            threads = std::clamp(QThread::idealThreadCount(), 1, kDefaultVideoEncoderThreads);
        c->thread_count = threads;

        if (hardware_) {
            if (!openHardware(renderNode)) return false;
        } else {
            c->pix_fmt = AV_PIX_FMT_YUV420P;
            av_opt_set(c->priv_data, "preset", "veryfast", 0);
            av_opt_set(c->priv_data, "tune", "zerolatency", 0);
            av_opt_set(c->priv_data, "forced-idr", "1", 0);
            // Length-prefixed NAL units; no scene-cut key frames; key frames only on request.
            av_opt_set(c->priv_data, "x264-params", "annexb=0:scenecut=0:open-gop=0", 0);
        }
        const int rc = avcodec_open2(c, codec, nullptr);
        if (rc < 0) {
            error_ = QStringLiteral("%1 cannot be opened at %2 x %3: %4")
                         .arg(name_)
                         .arg(config.width)
                         .arg(config.height)
                         .arg(av::errorText(rc));
            return false;
        }
        if (!readParameterSets()) {
            error_ = name_ + QStringLiteral(" gave no parameter sets");
            return false;
        }
        converter_ = std::make_unique<YuvConverter>(
            config.width, config.height, hardware_ ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P);
        return true;
    }

    QByteArray sps() const override { return sps_; }
    QByteArray pps() const override { return pps_; }
    QString name() const override { return name_; }
    QString lastError() const override { return error_; }

    std::shared_ptr<const EncoderPicture> convert(const BgraPicture& picture,
                                                  QString* error) override {
        if (!picture.bgra || picture.width <= 0 || picture.height <= 0) return nullptr;
        auto converted = std::make_shared<AvPicture>();
        if (!converted->frame || !converter_->convert(picture, converted->frame.get())) {
            if (error) *error = QStringLiteral("the picture could not be converted");
            return nullptr;
        }
        return converted;
    }

    bool encode(const EncoderPicture& picture, const EncodeHints& hints,
                std::vector<EncodedSample>* out) override {
        const bool forceKeyFrame = hints.keyFrame;
        const auto* converted = dynamic_cast<const AvPicture*>(&picture);
        if (!converted) return false;
        // A reference of its own: the picture itself stays as it is, for repeats.
        std::unique_ptr<AVFrame, FrameDeleter> input(av_frame_alloc());
        if (!input) return false;
        if (hardware_) {
            if (av_hwframe_get_buffer(ctx_->hw_frames_ctx, input.get(), 0) < 0 ||
                av_hwframe_transfer_data(input.get(), converted->frame.get(), 0) < 0) {
                error_ = name_ + QStringLiteral(": upload failed");
                return false;
            }
        } else if (av_frame_ref(input.get(), converted->frame.get()) < 0) {
            return false;
        }
        if (hints.unchanged && !forceKeyFrame && !markUnchanged(input.get())) return false;
        input->pts = nextPts_++;
        input->pict_type = forceKeyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        input->key_frame = forceKeyFrame ? 1 : 0;
        const int rc = avcodec_send_frame(ctx_.get(), input.get());
        if (rc < 0) {
            error_ = name_ + QStringLiteral(": ") + av::errorText(rc);
            return false;
        }
        drain(out);
        return true;
    }

    // A null frame tells libavcodec that no more input follows, and drain() then collects what is
    // left. The encoder takes no pictures after that, so this ends the stream; a second call does
    // nothing.
    void finish(std::vector<EncodedSample>* out) override {
        if (!ctx_ || flushed_) return;
        flushed_ = true;
        if (avcodec_send_frame(ctx_.get(), nullptr) >= 0) drain(out);
    }

private:
    bool openHardware(const QString& renderNode) {
        AVBufferRef* device = nullptr;
        int rc = av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI,
                                        renderNode.toLocal8Bit().constData(), nullptr, 0);
        if (rc < 0) {
            error_ = QStringLiteral("no VAAPI device at %1: %2").arg(renderNode, av::errorText(rc));
            return false;
        }
        device_.reset(device);
        AVBufferRef* frames = av_hwframe_ctx_alloc(device_.get());
        if (!frames) return false;
        auto* fc = reinterpret_cast<AVHWFramesContext*>(frames->data);
        fc->format = AV_PIX_FMT_VAAPI;
        fc->sw_format = AV_PIX_FMT_NV12;
        fc->width = config_.width;
        fc->height = config_.height;
        fc->initial_pool_size = 4;
        rc = av_hwframe_ctx_init(frames);
        if (rc < 0) {
            av_buffer_unref(&frames);
            error_ = QStringLiteral("VAAPI frames cannot be made: ") + av::errorText(rc);
            return false;
        }
        ctx_->pix_fmt = AV_PIX_FMT_VAAPI;
        ctx_->hw_frames_ctx = frames;  // the context owns it now
        av_opt_set_int(ctx_->priv_data, "async_depth", 1, 0);
        return true;
    }

    // The whole picture as a region of the coarsest quantisation: every block of a picture equal
    // to the last one comes out skipped, and the encoder spends neither bits nor time refining.
    bool markUnchanged(AVFrame* frame) {
        AVFrameSideData* data = av_frame_new_side_data(frame, AV_FRAME_DATA_REGIONS_OF_INTEREST,
                                                       sizeof(AVRegionOfInterest));
        if (!data) return false;
        auto* region = reinterpret_cast<AVRegionOfInterest*>(data->data);
        region->self_size = sizeof(AVRegionOfInterest);
        region->top = 0;
        region->bottom = config_.height;
        region->left = 0;
        region->right = config_.width;
        region->qoffset = AVRational{1, 1};
        return true;
    }

    bool readParameterSets() {
        const QByteArray extra(reinterpret_cast<const char*>(ctx_->extradata),
                               ctx_->extradata_size);
        // The two encoders frame their extradata differently: start codes from VAAPI, length
        // prefixes from libx264 because of annexb=0.
        for (const QByteArray& nal : hardware_ ? splitAnnexB(extra) : splitLengthPrefixed(extra)) {
            // The low five bits of the first byte are the NAL unit type: 0x67 & 0x1f is 7, an SPS,
            // and 0x68 & 0x1f is 8, a PPS. The first unit of each type is kept.
            const int type = nal.isEmpty() ? 0 : (static_cast<std::uint8_t>(nal[0]) & 0x1f);
            if (type == 7 && sps_.isEmpty()) sps_ = nal;
            if (type == 8 && pps_.isEmpty()) pps_ = nal;
        }
        return !sps_.isEmpty() && !pps_.isEmpty();
    }

    void drain(std::vector<EncodedSample>* out) {
        // Ends at the first negative result, be it that more input is needed, the end of the
        // stream or an error. With a null out the packets are still taken and dropped.
        while (avcodec_receive_packet(ctx_.get(), packet_.get()) >= 0) {
            EncodedSample sample;
            const QByteArray bytes(reinterpret_cast<const char*>(packet_->data), packet_->size);
            // Both encoders end up with length-prefixed units, as EncodedSample requires. The
            // bytes were copied out of the packet, so it can be released below.
            sample.data = hardware_ ? annexBToLengthPrefixed(bytes) : bytes;
            sample.keyFrame = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
            sample.pts = packet_->pts;
            av_packet_unref(packet_.get());
            if (out) out->push_back(std::move(sample));
        }
    }

    VideoEncoderConfig config_;
    bool hardware_ = false;
    bool flushed_ = false;
    QString name_;
    QString error_;  // of open and encode
    std::unique_ptr<AVCodecContext, CodecDeleter> ctx_;
    std::unique_ptr<AVPacket, PacketDeleter> packet_;
    std::unique_ptr<YuvConverter> converter_;  // of the thread that converts
    std::unique_ptr<AVBufferRef, BufferDeleter> device_;
    std::int64_t nextPts_ = 0;
    QByteArray sps_, pps_;
};

QString renderNode() {
    // Device nodes are listed only with QDir::System. Sorting by name makes the choice repeatable:
    // of renderD128 and renderD129 the first is taken.
    const QStringList nodes = QDir("/dev/dri").entryList({"renderD*"}, QDir::System, QDir::Name);
    return nodes.isEmpty() ? QString() : QStringLiteral("/dev/dri/") + nodes.first();
}

}  // namespace

std::unique_ptr<VideoEncoder> makeVideoEncoder(const VideoEncoderConfig& config, QString* error) {
    // This level applies to libav logging in the whole process.
    av_log_set_level(AV_LOG_ERROR);
    QStringList reasons;
    if (const QString node = renderNode(); !node.isEmpty()) {
        auto hardware = std::make_unique<AvVideoEncoder>();
        if (hardware->open(config, node)) return hardware;
        reasons << hardware->lastError();
    }
    // The fallback starts with a fresh object, as a failed open() leaves its context partly set
    // up. If this fails too, the caller gets both reasons, hardware first.
    auto software = std::make_unique<AvVideoEncoder>();
    if (software->open(config, QString())) return software;
    reasons << software->lastError();
    if (error) *error = reasons.join(QStringLiteral("; "));
    return nullptr;
}

}  // namespace kavora
