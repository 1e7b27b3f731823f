#pragma once
// A real-time H.264 encoder for BGRA pictures: scales and converts each picture to the encoded
// size, encodes with no frame reordering and no delay, key frames only when asked for. Used on one
// thread at a time.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace kavora {

struct VideoEncoderConfig {
    int width = 0;  // the encoded size (even numbers)
    int height = 0;
    int fps = 20;
    std::int64_t averageBitRate = 0;  // bit/s
    std::int64_t dataRateLimitBytes = 0;
    std::int64_t dataRateLimitSeconds = 1;
    std::int64_t maxKeyFrameInterval = 0;  // frames; 0: the encoder's default
    int threads = 0;                       // 0: kDefaultVideoEncoderThreads, at most the cores
};

// The software encoder's threads when no setting says otherwise: measured by bench/run-mirror
// (see bench/README.md), more threads cost CPU in wake-ups without holding the rate any better.
inline constexpr int kDefaultVideoEncoderThreads = 4;

// How one picture is to be coded.
struct EncodeHints {
    bool keyFrame = false;  // an IDR
    // The same picture as the last one, already sent often enough to look its best: coded as
    // "nothing changed" (skipped blocks, a few bytes) instead of refining it again. Ignored for a
    // key frame, which always carries the whole picture.
    bool unchanged = false;
};

// One encoded frame: NAL units behind 4-byte big-endian lengths.
struct EncodedSample {
    QByteArray data;
    bool keyFrame = false;
    std::int64_t pts = 0;
};

struct BgraPicture {
    const std::uint8_t* bgra = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per line
};

// A picture converted to the encoder's size and format; read-only once made, so it may be kept
// and encoded again (a still screen) or handed to another thread.
class EncoderPicture {
public:
    virtual ~EncoderPicture() = default;
};

// convert() and encode() may run on two threads at once (each on one thread at a time), so that
// the next picture is converted while the last one is encoded.
class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;
    // The parameter sets of the stream (NAL units without start code or length).
    virtual QByteArray sps() const = 0;
    virtual QByteArray pps() const = 0;
    // Scales and converts a picture of any size; null on an error (the reason in *error).
    virtual std::shared_ptr<const EncoderPicture> convert(const BgraPicture& picture,
                                                          QString* error = nullptr) = 0;
    // Encodes a picture that this encoder converted; appends what the encoder gives out now.
    virtual bool encode(const EncoderPicture& picture, const EncodeHints& hints,
                        std::vector<EncodedSample>* out) = 0;
    // Completes the pending frames.
    virtual void finish(std::vector<EncodedSample>* out) = 0;
    virtual QString name() const = 0;
    // Why opening or the last encode failed (on the thread that encodes).
    virtual QString lastError() const = 0;
};

}  // namespace kavora
