/*
 * Turns PCM buffers into raw AAC access units in two stages, each on its own serial queue.
 * encode() passes a buffer to the encoder queue, where the first one sets up the converter and
 * later ones must match its format. Finished units come back through gotAACEncodedData() while the
 * converter runs, and go on to the callback queue, where the delegate is called. Errors take the
 * same path, so they stay in order with the units.
 */
#include "mirroring/AACEncoder.h"

#include <iterator>
#include <optional>

#include "core/Logger.h"
#include "mirroring/KVAudioResampleHandle.h"
#include "platform/SerialQueue.h"

namespace kavora {
namespace {

// MPEG-4 numbers this object type 2, while the ADTS profile field holds the type less one, so the
// header carries 1.
constexpr int kAudioObjectTypeLc = 2;

// The sampling-frequency index of the MPEG-4 audio table; -1 for a rate it does not list.
int samplingFrequencyIndex(int rate) {
    static constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                     22050, 16000, 12000, 11025, 8000,  7350};
    // The position in the table is the index written to the header, so the order of the rates
    // matters: 48000 gives 3 and 44100 gives 4.
    for (int i = 0; i < int(std::size(kRates)); ++i)
        if (kRates[i] == rate) return i;
    return -1;
}

bool sameFormat(const AudioSampleBuffer& a, const AudioSampleBuffer& b) {
    return a.sampleRate == b.sampleRate && a.channels == b.channels &&
           a.bitsPerChannel == b.bitsPerChannel && a.isFloat == b.isFloat;
}

}  // namespace

AACEncoder::AACEncoder()
    : callbackQueue_(std::make_unique<SerialQueue>(QStringLiteral("AAC Encoder Callback Queue"))),
      encoderQueue_(std::make_unique<SerialQueue>(QStringLiteral("AAC Encoder Queue"))) {}

AACEncoder::~AACEncoder() {
    // The encoder queue goes first: its remaining buffers still call deliver(), which needs the
    // callback queue.
    encoderQueue_.reset();
    callbackQueue_.reset();
}

void AACEncoder::setDelegate(AACEncoderDelegate* delegate) {
    // The same lock is held while the delegate is called, so this waits for a call in progress. It
    // is recursive, so a delegate can replace itself from inside its callback.
    std::lock_guard guard(delegateLock_);
    delegate_ = delegate;
}

void AACEncoder::encode(AudioSampleBuffer buffer) {
    encoderQueue_->async([this, buffer = std::move(buffer)] { encodeOnQueue(buffer); });
}

void AACEncoder::finish() {
    encoderQueue_->sync([this] {
        audioConverter_.reset();
        toEncoderFormat_.reset();
        finished_ = true;
    });
    // Once this empty task has run, the deliveries queued ahead of it have been made.
    callbackQueue_->sync([] {});
}

QByteArray AACEncoder::adtsDataForPacketLength(int packetLength) const {
    return adtsHeader(packetLength, sampleRate_, channels_);
}

QByteArray AACEncoder::adtsHeader(int packetLength, int sampleRate, int channels) {
    const int index = samplingFrequencyIndex(sampleRate);
    if (packetLength < 0 || packetLength > kMaxAdtsPayload || index < 0 || channels < 1 ||
        channels > 7)
        return {};
    // The length includes the 7 header bytes. A 100-byte unit at 44100 Hz stereo has frame length
    // 107 and the header FF F9 50 80 0D 7F FC.
    const int frameLength = packetLength + 7;
    QByteArray header(7, '\0');
    auto* p = reinterpret_cast<uchar*>(header.data());
    p[0] = 0xFF;  // sync word
    p[1] = 0xF9;  // sync word, MPEG-2, layer 0, no CRC
    p[2] = uchar((kAudioObjectTypeLc - 1) << 6 | index << 2 | channels >> 2);
    p[3] = uchar((channels & 3) << 6 | frameLength >> 11);
    p[4] = uchar((frameLength >> 3) & 0xFF);
    p[5] = uchar(((frameLength & 7) << 5) | 0x1F);  // buffer fullness: variable (all ones)
    p[6] = 0xFC;                                    // one raw data block
    return header;
}

// The first buffer decides the stream: its rate, and a conversion to 16-bit stereo when it is
// anything else.
bool AACEncoder::setupEncoderFromSampleBuffer(const AudioSampleBuffer& buffer) {
    FdkAACEncoder::Settings settings;
    settings.channel = kChannels;
    settings.samplerate = buffer.sampleRate;
    settings.bitrate = kBitRate;
    settings.profile = kAudioObjectTypeLc;
    settings.framelen = kFramesPerPacket;
    if (samplingFrequencyIndex(buffer.sampleRate) < 0) {
        KVLogError("AudioConverterNewSpecific failed: {} Hz cannot be framed", buffer.sampleRate);
        return false;
    }
    // The rate is the same on both sides of this conversion; only sample type, depth and channel
    // count change. Mono float at 48000 Hz becomes 16-bit stereo at 48000 Hz.
    if (buffer.channels != kChannels || buffer.bitsPerChannel != 16 || buffer.isFloat) {
        toEncoderFormat_ = std::make_unique<KVAudioResampleHandle>();
        toEncoderFormat_->initWithInputSampleRate(
            buffer.sampleRate, std::uint32_t(buffer.channels), std::uint32_t(buffer.bitsPerChannel),
            buffer.isFloat ? KVAudioResampleHandle::kFormatFloat
                           : KVAudioResampleHandle::kFormatInteger,
            buffer.sampleRate, kChannels, 16, KVAudioResampleHandle::kFormatInteger);
        if (!toEncoderFormat_->hasConverter()) {
            KVLogError("AudioConverterNewSpecific failed");
            return false;
        }
    }
    audioConverter_ = std::make_unique<FdkAACEncoder>(settings);
    if (!audioConverter_->isReady()) {
        KVLogError("AudioConverterNewSpecific failed");
        return false;
    }
    audioConverter_->setDelegate(this);
    sampleRate_ = buffer.sampleRate;
    channels_ = kChannels;
    return true;
}

void AACEncoder::encodeOnQueue(const AudioSampleBuffer& buffer) {
    // Tested before the setup, so that a buffer after finish() cannot open a new converter.
    if (finished_) {
        deliver({}, buffer.presentationTimeUs, kEncodeFailed);
        return;
    }
    if (!setUp_) {
        // Set before the attempt, so a failed setup is not tried again: until finish(), each later
        // buffer reports kSetupFailed.
        setUp_ = true;
        inputFormat_ = buffer;
        inputFormat_.pcm.clear();
        if (!setupEncoderFromSampleBuffer(buffer)) audioConverter_.reset();
    }
    if (!audioConverter_) {
        deliver({}, buffer.presentationTimeUs, kSetupFailed);
        return;
    }
    if (!sameFormat(buffer, inputFormat_)) {
        KVLogWarn("PCM Buffer of another format than the stream's: dropped");
        deliver({}, buffer.presentationTimeUs, kEncodeFailed);
        return;
    }
    // Must be set before encode(), because units arrive during that call and are stamped with this
    // time.
    currentTimestampUs_ = buffer.presentationTimeUs;
    bool ok = true;
    if (toEncoderFormat_) {
        const std::optional<QByteArray> pcm = toEncoderFormat_->resamplePCMData1(buffer.pcm);
        ok = pcm && audioConverter_->encode(*pcm);
    } else {
        ok = audioConverter_->encode(buffer.pcm);
    }
    KVLogDebug("PCM Buffer Size: {}  status:{} ", buffer.pcm.size(), ok ? 0 : kEncodeFailed);
    // A buffer that is accepted but completes no unit delivers nothing.
    if (!ok) deliver({}, buffer.presentationTimeUs, kEncodeFailed);
}

// The encoder's units, on the encoder queue, in the buffer that completed them.
void AACEncoder::gotAACEncodedData(const QByteArray& frame) {
    deliver(frame, currentTimestampUs_, kNoError);
}

void AACEncoder::deliver(QByteArray data, std::int64_t timestampUs, int error) {
    callbackQueue_->async([this, data = std::move(data), timestampUs, error] {
        // The delegate is read when the task runs, not when it is queued, so waiting units go to a
        // newly set delegate, or nowhere if it is null.
        std::lock_guard guard(delegateLock_);
        if (delegate_) delegate_->gotAACEncodedData(data, timestampUs, error);
    });
}

}  // namespace kavora
