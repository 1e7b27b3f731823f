#pragma once
// The capture threads of a cast. "videoData": at every frame time it grabs the capture rectangle
// when the screen changed, or repeats the last picture once the screen has stood still for two
// frame times; every picture passes the frame gate and is converted to the encoded size there.
// "videoEncode": takes the newest converted picture, decides on a key frame, encodes it (a repeat
// as unchanged once it has been sharpened for a second: RepeatSharpening) and hands the packets
// to the writer, while the next picture is grabbed and converted. At most one
// picture waits for the encoder; a tick that finds one waiting waits for the encoder to take it
// (up to a frame time, then the tick is skipped). The
// last full-resolution picture stays kept across runs, so a repeat after a size change is scaled
// to the new size.
#include <QRect>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "mirroring/SafeModeScramble.h"
#include "platform/ScreenSource.h"
#include "platform/VideoEncoder.h"

namespace kavora {

class KeyFramePolicy;

// What the pipeline asks of its owner; called on the capture thread, so thread-safe.
class CapturePipelineDelegate {
public:
    virtual ~CapturePipelineDelegate() = default;
    // Whether pictures may be captured now (false while a virtual display is not yet on).
    virtual bool captureEnabled() = 0;
    // The frame gate: false while a write waits on the stream or the cast is paused.
    virtual bool frameGateOpen() = 0;
    // Writes one packet; grabbedAt is when the picture it carries was grabbed.
    virtual void sendPacket(std::uint16_t type, const QByteArray& payload,
                            std::chrono::steady_clock::time_point grabbedAt) = 0;
    // Capture or the encoder could not start; the run has ended.
    virtual void captureFailed() = 0;
};

// Counters of the pipeline, read from any thread (benchmarks, tests).
struct CaptureStats {
    std::atomic<std::uint64_t> framesGrabbed{0};
    std::atomic<std::uint64_t> framesRepeated{0};
    std::atomic<std::uint64_t> framesDropped{0};  // by the gate, or the encoder still busy
    std::atomic<std::uint64_t> framesSent{0};
    std::atomic<std::uint64_t> bytesSent{0};
    std::atomic<std::uint64_t> grabToSendUsTotal{0};  // to the hand-off, summed over sent frames
};

class CapturePipeline {
public:
    struct Run {
        QRect region;  // root-window pixels
        VideoEncoderConfig encoder;
        std::function<std::unique_ptr<VideoEncoder>(const VideoEncoderConfig&)> makeEncoder;
        SafeModeKey safeModeKey = SafeModeKey::defaultKey();
    };

    CapturePipeline(std::function<std::unique_ptr<ScreenSource>()> makeSource,
                    CapturePipelineDelegate* delegate, KeyFramePolicy* policy);
    ~CapturePipeline();
    CapturePipeline(const CapturePipeline&) = delete;
    CapturePipeline& operator=(const CapturePipeline&) = delete;

    // Starts a run (after stopping one that runs). Called from the owner's thread.
    void start(Run run);
    // Ends the run; the encoder completes its pending frames first.
    void stop();
    bool isRunning() const { return thread_.joinable(); }
    const CaptureStats& stats() const { return stats_; }
    // The encoder of the current or last run ("libx264", "h264_vaapi"); empty before the first.
    QString encoderName() const;

private:
    using Clock = std::chrono::steady_clock;
    void loop(Run run);
    // Hands a converted picture to the encoding thread; false while one still waits there.
    bool submit(std::shared_ptr<const EncoderPicture> picture, Clock::time_point grabbedAt);
    // Whether no picture waits for the encoder, after waiting up to wait for it to be taken.
    bool encoderIdle(std::chrono::nanoseconds wait);
    void encodeLoop(VideoEncoder* encoder, int fps);
    void send(VideoEncoder& encoder, std::vector<EncodedSample>& samples,
              Clock::time_point grabbedAt);

    std::function<std::unique_ptr<ScreenSource>()> makeSource_;
    CapturePipelineDelegate* delegate_;
    KeyFramePolicy* policy_;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    CaptureStats stats_;
    mutable std::mutex nameLock_;
    QString encoderName_;

    // The hand-over between the two threads, under encodeLock_.
    std::mutex encodeLock_;
    std::condition_variable encodeWake_;
    std::shared_ptr<const EncoderPicture> pending_;
    Clock::time_point pendingGrabbedAt_;
    bool encoding_ = false;
    bool encodeStopping_ = false;

    // Used by the running thread only; kept between runs (the thread's end orders the hand-over).
    std::unique_ptr<ScreenSource> source_;
    QRect sourceRegion_;
    std::optional<ScreenSource::Frame> kept_;
    SafeModeKey key_ = SafeModeKey::defaultKey();  // set before the encoding thread starts
    int encodeErrors_ = 0;                         // the encoding thread's
};

}  // namespace kavora
