#pragma once
// AAC encoder over fdk-aac (AAC-ELD in 480-frame granules unless the settings say otherwise):
// takes 16-bit interleaved PCM of any length, encodes it in whole granules and hands each raw
// access unit to its delegate, on the caller's thread.
//
// Pending PCM is bounded: a failed encode drops what was pending, and more than about one second
// of pending sound keeps only its newest second.
#include <QByteArray>
#include <cstdint>

#include <fdk-aac/aacenc_lib.h>

namespace kavora {

class FdkAACEncoderDelegate {
public:
    virtual ~FdkAACEncoderDelegate() = default;
    virtual void gotAACEncodedData(const QByteArray& frame) = 0;
};

class FdkAACEncoder {
public:
    struct Settings {
        int channel = 2;
        int samplerate = 44100;
        int bitrate = 192000;
        int profile = 39;  // audio object type AAC-ELD
        int framelen = 480;
    };

    FdkAACEncoder() : FdkAACEncoder(Settings{}) {}
    explicit FdkAACEncoder(const Settings& settings);
    ~FdkAACEncoder();
    FdkAACEncoder(const FdkAACEncoder&) = delete;
    FdkAACEncoder& operator=(const FdkAACEncoder&) = delete;

    // Not owned; cleared by its owner before it goes.
    void setDelegate(FdkAACEncoderDelegate* delegate) { delegate_ = delegate; }

    // False when the encoder failed (its set-up, or on this PCM).
    bool encode(const QByteArray& pcm);
    // Closes the encoder; later encode calls fail.
    void finish();

    // Every set-up step succeeded.
    bool isReady() const { return ready_; }
    // The AudioSpecificConfig the library reports (a receiver is told the configuration by the
    // stream set-up instead).
    QByteArray audioSpecificConfig() const;
    qsizetype pendingBytes() const { return pcmData_.size(); }
    // Bytes of one granule of 16-bit samples.
    qsizetype granuleBytes() const { return qsizetype(settings_.framelen) * settings_.channel * 2; }
    // At most this much PCM waits for the encoder (about one second).
    qsizetype maxPendingBytes() const {
        return qsizetype(settings_.samplerate) * settings_.channel * 2;
    }

private:
    void initEncoder();

    Settings settings_;
    HANDLE_AACENCODER handle_ = nullptr;
    AACENC_InfoStruct info_{};
    bool ready_ = false;
    FdkAACEncoderDelegate* delegate_ = nullptr;
    QByteArray pcmData_;
};

}  // namespace kavora
