/*
 * Moves sound from the capture's thread to a shared serial queue, where FdkAACEncoder turns PCM
 * into AAC frames and calls back into gotAACEncodedData, which passes them to the RTP sender.
 * start() builds the encoder before the capture runs, so the first PCM finds one. stop() goes the
 * other way: capture, queue, encoder, then RTP.
 */
#include "mirroring/AudioSession.h"

#include <mutex>

#include "core/Logger.h"
#include "platform/AudioCapture.h"
#include "platform/SerialQueue.h"

namespace kavora {
namespace {

// One queue for every session, made on first use, for as long as a session holds it.
std::shared_ptr<SerialQueue> sharedAudioQueue() {
    static std::mutex lock;
    static std::weak_ptr<SerialQueue> shared;
    std::lock_guard guard(lock);
    // Looked up and replaced under one lock, so two sessions created at the same moment get the
    // same queue.
    std::shared_ptr<SerialQueue> queue = shared.lock();
    if (!queue) {
        queue = std::make_shared<SerialQueue>(QStringLiteral("com.kavora.audio"));
        shared = queue;
    }
    return queue;
}

}  // namespace

AudioSession::AudioSession(DevicePtr device, std::int64_t dataPort,
                           std::unique_ptr<AudioCapture> capture, QString captureDevice)
    : captureDevice_(std::move(captureDevice)),
      rtp_(std::move(device), dataPort),
      queue_(sharedAudioQueue()),
      captureSession_(std::move(capture)) {}

AudioSession::~AudioSession() {
    stop();
}

void AudioSession::start() {
    if (!captureSession_ || isCapturing()) return;
    if (!captureSession_->hasDevice(captureDevice_)) {
        KVLogError("ERROR:can not find KavoraAdudio device!");
        return;
    }
    fdkEncoder_ = std::make_unique<FdkAACEncoder>();
    fdkEncoder_->setDelegate(this);
    const bool started = captureSession_->start(captureDevice_, {kSampleRate, kChannels},
                                                [this](const QByteArray& pcm) { captured(pcm); });
    if (!started) {
        KVLogError("audio capture of {} did not start", captureDevice_);
        // With the encoder gone and the capture not running, a later start() can try again from
        // the beginning.
        fdkEncoder_.reset();
    }
}

void AudioSession::stop() {
    if (captureSession_) captureSession_->stop();
    // The queue is serial, so this empty block returns only after the PCM queued ahead of it has
    // run; the encoder can then be closed without a block still using it. Called on that queue, it
    // would wait for itself.
    queue_->sync([] {});  // what was captured before is encoded and handed over
    if (fdkEncoder_) {
        fdkEncoder_->setDelegate(nullptr);
        fdkEncoder_->finish();
    }
    rtp_.close();
}

bool AudioSession::isCapturing() const {
    return captureSession_ && captureSession_->isRunning();
}

// The capture's thread: the PCM moves on to the audio queue.
void AudioSession::captured(const QByteArray& pcm) {
    // The pause is tested when the block runs, not when the sound was captured, so PCM still
    // queued when a pause begins is dropped too.
    queue_->async([this, pcm] {
        if (!pauseCast_ && fdkEncoder_) fdkEncoder_->encode(pcm);
    });
}

void AudioSession::gotAACEncodedData(const QByteArray& frame) {
    rtp_.RTPPackAndSend(frame);
}

}  // namespace kavora
