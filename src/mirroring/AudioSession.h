#pragma once
// A sender of the machine's sound that records the virtual audio device's capture side itself
// (16-bit stereo PCM at 44100 Hz) instead of receiving its PCM by UDP, encodes it as AAC-ELD and
// sends it in the same RTP packets as KVAudioSession, to the receiver's audio data port.
//
// Captured PCM is encoded on the process-wide queue "com.kavora.audio"; packets go out from the
// main thread. Create, start and stop it on one thread, never on that queue.
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/Device.h"
#include "mirroring/AudioRtpSender.h"
#include "mirroring/FdkAACEncoder.h"

namespace kavora {

class AudioCapture;
class SerialQueue;

class AudioSession : private FdkAACEncoderDelegate {
public:
    // The capture side of the virtual output that a cast plays to (its monitor).
    static constexpr char kCaptureDevice[] = "KavoraAudio.monitor";
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;

    // device: the receiver (its address is read at each send); dataPort: the port it named.
    AudioSession(DevicePtr device, std::int64_t dataPort, std::unique_ptr<AudioCapture> capture,
                 QString captureDevice = QString::fromLatin1(kCaptureDevice));
    ~AudioSession() override;
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

    // Starts the encoder and the capture; without the device it logs and does nothing.
    void start();
    // Stops the capture and closes the encoder; what was captured before is sent first.
    void stop();
    bool isCapturing() const;

    void setPauseCast(bool pause) { pauseCast_ = pause; }
    void setPauseResumeMark(bool pause) { pauseCast_ = pause; }
    bool pauseCast() const { return pauseCast_; }

    // Milliseconds for the RTP timestamp (tests fix it); set before start().
    void setClock(AudioRtpSender::Clock clock) { rtp_.setClock(std::move(clock)); }

private:
    void captured(const QByteArray& pcm);
    void gotAACEncodedData(const QByteArray& frame) override;

    std::atomic<bool> pauseCast_{false};
    QString captureDevice_;
    AudioRtpSender rtp_;                         // the audio queue while capturing
    std::unique_ptr<FdkAACEncoder> fdkEncoder_;  // the audio queue while capturing
    std::shared_ptr<SerialQueue> queue_;
    std::unique_ptr<AudioCapture> captureSession_;
};

}  // namespace kavora
