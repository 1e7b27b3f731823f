#pragma once
// The receiver-screen decoder of host preview: one per process, made at start-up and kept by
// KavoraGlobal, where each receiver-screen window takes it from.
//
// It decodes nothing: buffers are accepted and dropped, the watchdog never reports, and only the
// abnormal end of the stream reaches the delegate.
#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>

namespace kavora {

class H264Decoder;

// Told about the decoded pictures, the first-frame watchdog and the end of the stream. Every
// method is optional.
class H264DecoderDelegate {
public:
    virtual ~H264DecoderDelegate() = default;
    // One decoded picture, on the main thread.
    virtual void h264Decoder(H264Decoder* /*decoder*/, const QImage& /*picture*/) {}
    // The receiver ended its screen stream abnormally; on the caller's thread.
    virtual void exitPreview() {}
    // Watchdog ticks on the main thread: 0 the stream started, 1 and 2 still waiting, -1 gave up.
    virtual void detectFirstFrameResult(std::int64_t /*result*/) {}
};

class H264Decoder {
public:
    // Made with its stream splitter; no delegate and no decoding session yet.
    H264Decoder();
    virtual ~H264Decoder();
    H264Decoder(const H264Decoder&) = delete;
    H264Decoder& operator=(const H264Decoder&) = delete;

    // Held weakly: the delegate clears itself before it goes. Any thread.
    void setDelegate(H264DecoderDelegate* delegate);
    H264DecoderDelegate* delegate() const;

    // One buffer of the receiver's screen stream (firstFrameFlag 0: codec configuration, else a
    // frame) from the sender at ipAddr; runs on the caller's thread.
    virtual void decodeFrameData(const std::uint8_t* data, std::int32_t dataLen,
                                 std::int32_t firstFrameFlag, const QString& ipAddr);
    // Ends the decoding session (main thread).
    virtual void destroy();
    // The first-frame watchdog (main thread).
    virtual void startDetectFirstFrame();
    virtual void stopDetectFirstFrame();
    // The receiver ended its stream: tells the delegate, when there is one.
    void exitPreviewForAbnormalBySelf();

private:
    std::atomic<H264DecoderDelegate*> delegate_{nullptr};
};

}  // namespace kavora
