#pragma once
// AAC-LC encoder for streams that carry ADTS framing: buffers of interleaved PCM go in from any
// thread and are encoded in order on the encoder queue ("AAC Encoder Queue") into stereo access
// units of 1024 frames at the first buffer's sample rate; each unit reaches the delegate on the
// callback queue ("AAC Encoder Callback Queue") with the presentation time of the buffer that
// completed it. Units are raw; adtsDataForPacketLength() gives the header to put in front.
//
// The first buffer fixes the input format (anything but 16-bit stereo is converted to it);
// buffers of another format later are reported as errors and dropped.
#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "mirroring/FdkAACEncoder.h"

namespace kavora {

class KVAudioResampleHandle;
class SerialQueue;

// A buffer of interleaved linear PCM (16- or 32-bit integers or 32-bit floats).
struct AudioSampleBuffer {
    QByteArray pcm;
    int sampleRate = 44100;
    int channels = 2;
    int bitsPerChannel = 16;
    bool isFloat = false;
    std::int64_t presentationTimeUs = 0;
};

class AACEncoderDelegate {
public:
    virtual ~AACEncoderDelegate() = default;
    // One access unit, or (data empty) an error: AACEncoder::kSetupFailed, kEncodeFailed.
    virtual void gotAACEncodedData(const QByteArray& data, std::int64_t timestampUs, int error) = 0;
};

class AACEncoder : private FdkAACEncoderDelegate {
public:
    static constexpr int kFramesPerPacket = 1024;
    static constexpr int kChannels = 2;
    static constexpr int kBitRate = 128000;
    static constexpr int kNoError = 0;
    static constexpr int kSetupFailed = -1;   // the first buffer's format cannot be encoded
    static constexpr int kEncodeFailed = -2;  // this buffer could not be converted or encoded
    // ADTS counts the frame, header included, in 13 bits.
    static constexpr int kMaxAdtsPayload = 8191 - 7;

    AACEncoder();
    // Encodes what was handed in before and delivers it, then closes.
    ~AACEncoder() override;
    AACEncoder(const AACEncoder&) = delete;
    AACEncoder& operator=(const AACEncoder&) = delete;

    // Not owned. After the call returns, the previous delegate hears nothing more.
    void setDelegate(AACEncoderDelegate* delegate);

    void encode(AudioSampleBuffer buffer);
    // Waits for what was handed in, delivers it and closes the encoder; later buffers are
    // reported as errors.
    void finish();

    // The 7-byte ADTS header for a unit of this many bytes: AAC-LC at the stream's rate and
    // channel count (44100 Hz stereo until the first buffer); empty for a length ADTS cannot
    // describe.
    QByteArray adtsDataForPacketLength(int packetLength) const;
    static QByteArray adtsHeader(int packetLength, int sampleRate, int channels);

private:
    void encodeOnQueue(const AudioSampleBuffer& buffer);
    bool setupEncoderFromSampleBuffer(const AudioSampleBuffer& buffer);
    void deliver(QByteArray data, std::int64_t timestampUs, int error);
    void gotAACEncodedData(const QByteArray& frame) override;

    // Encoder queue only.
    std::unique_ptr<FdkAACEncoder> audioConverter_;
    std::unique_ptr<KVAudioResampleHandle> toEncoderFormat_;
    AudioSampleBuffer inputFormat_;  // pcm empty: the format of the first buffer
    bool setUp_ = false;
    bool finished_ = false;
    std::int64_t currentTimestampUs_ = 0;

    std::atomic<int> sampleRate_{44100};
    std::atomic<int> channels_{kChannels};

    std::recursive_mutex delegateLock_;  // held while the delegate is called
    AACEncoderDelegate* delegate_ = nullptr;

    // Last, so that they end first: the encoder queue runs what it holds, then the callbacks.
    std::unique_ptr<SerialQueue> callbackQueue_;
    std::unique_ptr<SerialQueue> encoderQueue_;
};

}  // namespace kavora
