#pragma once
// The receiver-screen decoder of host preview: one per process, made at start-up and kept by
// KavoraGlobal, where each receiver-screen window takes it from.
//
// It keeps only the chosen receiver's buffers, splits them (H264DecoderBuffer), decodes each
// picture with a session made from the last SPS and PPS, and hands every picture after the first
// five of a configuration to its delegate on the main thread. The first-frame watchdog tells the
// window whether the stream's configuration arrived.
//
// Threads: buffers arrive on the inbound server's stream thread; decoding, making a session and
// destroy() are serialised by one lock, so destroy() may come from the main thread while a buffer
// is decoded. The watchdog and the hand-over run on the main thread; the decoder is destroyed
// there.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/VideoDecoder.h"
#include "preview/H264DecoderBuffer.h"

class QTimer;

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

class H264Decoder : private H264DecoderBufferDelegate {
public:
    // Pictures discarded after each codec configuration.
    static constexpr std::int64_t kDiscardAfterConfiguration = 5;

    // makeSession opens a decoding session for a pair of parameter sets; without one nothing is
    // decoded. No delegate and no session yet.
    explicit H264Decoder(MakeVideoDecoder makeSession = {});
    ~H264Decoder() override;
    H264Decoder(const H264Decoder&) = delete;
    H264Decoder& operator=(const H264Decoder&) = delete;

    // Held weakly: the delegate clears itself before it goes. Any thread.
    void setDelegate(H264DecoderDelegate* delegate);
    H264DecoderDelegate* delegate() const;

    // One buffer of the receiver's screen stream (firstFrameFlag 0: codec configuration, else a
    // frame) from the sender at ipAddr; split and decoded before it returns, on the caller's
    // thread. Buffers of any sender but the chosen receiver change nothing.
    virtual void decodeFrameData(const std::uint8_t* data, std::int32_t dataLen,
                                 std::int32_t firstFrameFlag, const QString& ipAddr);
    // Ends the decoding session; the parameter sets, the watchdog and the splitter stay. Any
    // thread.
    virtual void destroy();
    // The first-frame watchdog (main thread): a tick every Timings::previewFirstFrameCheck
    // (previewFirstFrameCheckSafeMode in safe mode).
    virtual void startDetectFirstFrame();
    virtual void stopDetectFirstFrame();
    // The receiver ended its stream: tells the delegate, when there is one.
    void exitPreviewForAbnormalBySelf();
    // Clears the splitter and both parameter-set marks.
    void reset();

    // Whether a session is ready (tests and the log).
    bool isSessionReady() const { return deocderSessionInitialize_; }
    bool isDetectingFirstFrame() const { return detectFirstFrameTimer_ != nullptr; }

private:
    struct Handover;

    // H264DecoderBufferDelegate
    void decoderBuffer(H264DecoderBuffer* buffer, const QByteArray& naluPacketData,
                       std::int32_t naluType) override;
    void initializeDecoder();
    void decodeH264Data(const QByteArray& data, std::int32_t naluType);
    void detectFirstFrameFunc();
    void stopDetectFirstFrameTimer();

    MakeVideoDecoder makeSession_;
    std::shared_ptr<Handover> handover_;

    // Under lock_: the splitter, the parameter sets, the session and the discard count.
    std::mutex lock_;
    QByteArray spsData_;
    bool isReceiveSPS_ = false;
    QByteArray ppsData_;
    bool isReceivePPS_ = false;
    std::unique_ptr<VideoDecoder> deocderSession_;
    std::atomic<bool> deocderSessionInitialize_{false};
    H264DecoderBuffer decoderBuffer_;
    std::int64_t discardCount_ = 0;

    // The watchdog: the flag is set on the stream thread, the rest lives on the main thread.
    std::atomic<bool> isReceiveFirstFrame_{false};
    QTimer* detectFirstFrameTimer_ = nullptr;
    std::int64_t detectFirstFrameCount_ = 0;
};

}  // namespace kavora
