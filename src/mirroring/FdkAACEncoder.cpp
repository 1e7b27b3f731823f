/*
 * Wraps the FDK AAC library: PCM of any length goes in, and encoded frames come out through the
 * delegate, on the thread that called encode(). Input collects in pcmData_ until a whole granule
 * is there. The constructor sets the library up, and ready_ becomes true only if each step
 * succeeded; without it encode() refuses to work. finish() closes the encoder and can be called
 * repeatedly.
 */
#include "mirroring/FdkAACEncoder.h"

#include "core/Logger.h"

namespace kavora {
namespace {

constexpr int kOutputBufferBytes = 4096;

// The library's description of a single buffer; it points into itself, so it stays put.
struct OneBuffer {
    // The library takes parallel arrays with one entry per buffer; pointing at single members
    // makes each an array of length one.
    OneBuffer(void* data, INT identifier, INT size, INT elementSize)
        : data(data), identifier(identifier), size(size), elementSize(elementSize) {
        description.numBufs = 1;
        description.bufs = &this->data;
        description.bufferIdentifiers = &this->identifier;
        description.bufSizes = &this->size;
        description.bufElSizes = &this->elementSize;
    }
    OneBuffer(const OneBuffer&) = delete;
    OneBuffer& operator=(const OneBuffer&) = delete;

    void* data;
    INT identifier, size, elementSize;
    AACENC_BufDesc description{};
};

}  // namespace

FdkAACEncoder::FdkAACEncoder(const Settings& settings) : settings_(settings) {
    initEncoder();
}

FdkAACEncoder::~FdkAACEncoder() {
    finish();
}

void FdkAACEncoder::initEncoder() {
    // Cleared first, so a set-up that ends before aacEncInfo leaves audioSpecificConfig() empty.
    info_ = {};
    if (aacEncOpen(&handle_, 0, static_cast<UINT>(settings_.channel)) != AACENC_OK) {
        handle_ = nullptr;
        KVLogError("aac EncOpen failed");
        return;
    }
    struct Param {
        AACENC_PARAM param;
        UINT value;
        const char* failure;
    };
    const Param params[] = {
        {AACENC_AOT, UINT(settings_.profile), "aacEncoder_SetParam AACENC_AOT failed"},
        {AACENC_GRANULE_LENGTH, UINT(settings_.framelen),
         "aacEncoder_SetParam AACENC_GRANULE_LENGTH failed"},
        {AACENC_SAMPLERATE, UINT(settings_.samplerate),
         "aacEncoder_SetParam AACENC_SAMPLERATE failed"},
        {AACENC_CHANNELMODE, UINT(settings_.channel),
         "aacEncoder_SetParam AACENC_CHANNELMODE failed"},
        {AACENC_CHANNELORDER, 1, "aacEncoder_SetParam AACENC_CHANNELORDER failed"},  // WAV order
        {AACENC_BITRATE, UINT(settings_.bitrate), "aacEncoder_SetParam AACENC_BITRATE failed"},
        {AACENC_TRANSMUX, TT_MP4_RAW, "aacEncoder_SetParam AACENC_TRANSMUX failed"},
    };
    for (const Param& p : params) {
        if (aacEncoder_SetParam(handle_, p.param, p.value) != AACENC_OK) {
            KVLogError("{}", p.failure);
            // The handle stays open for finish() to close, but ready_ remains false.
            return;
        }
    }
    // A call without buffers makes the library apply the parameters set above; aacEncInfo can then
    // report the resulting configuration and frame length.
    if (aacEncEncode(handle_, nullptr, nullptr, nullptr, nullptr) != AACENC_OK) {
        KVLogError("aacEncEncode aacEncEncode failed");
        return;
    }
    if (aacEncInfo(handle_, &info_) != AACENC_OK) {
        KVLogError("aacEncInfo  failed");
        return;
    }
    ready_ = true;
    KVLogInfo("fdkaac encoder init successfully");
}

void FdkAACEncoder::finish() {
    if (handle_) aacEncClose(&handle_);
    handle_ = nullptr;
    ready_ = false;
}

QByteArray FdkAACEncoder::audioSpecificConfig() const {
    return QByteArray(reinterpret_cast<const char*>(info_.confBuf),
                      static_cast<qsizetype>(info_.confSize));
}

// Encodes as many whole granules as are pending and keeps the rest for the next call: with a
// granule of 1920 bytes, 5000 bytes give two and leave 1160.
bool FdkAACEncoder::encode(const QByteArray& pcm) {
    pcmData_.append(pcm);
    if (pcmData_.size() > maxPendingBytes()) {
        // Keep the newest second, in whole frames.
        qsizetype excess = pcmData_.size() - maxPendingBytes();
        const qsizetype frameBytes = qsizetype(settings_.channel) * 2;
        // Rounds the cut up to whole sample frames, so the remaining PCM still begins with the
        // first channel. In stereo a frame is 4 bytes: an excess of 10 becomes 12, while 12 stays
        // 12.
        excess += (frameBytes - excess % frameBytes) % frameBytes;
        KVLogWarn("AAC encoder falls behind: dropping {} bytes of PCM", excess);
        pcmData_.remove(0, excess);
    }

    const qsizetype granule = granuleBytes();
    const int frameLength = info_.frameLength > 0 ? int(info_.frameLength) : settings_.framelen;
    while (pcmData_.size() >= granule) {
        OneBuffer input(pcmData_.data(), IN_AUDIO_DATA, INT(granule), 2);
        UCHAR outBytes[kOutputBufferBytes];
        OneBuffer output(outBytes, OUT_BITSTREAM_DATA, kOutputBufferBytes, 1);
        AACENC_InArgs inArgs{};
        // Counted over all channels, not per channel: stereo with a frame length of 480 makes 960.
        inArgs.numInSamples = settings_.channel * frameLength;
        AACENC_OutArgs outArgs{};

        // An encoder whose set-up failed part way is never called: the library crashes on it.
        if (!ready_ || aacEncEncode(handle_, &input.description, &output.description, &inArgs,
                                    &outArgs) != AACENC_OK) {
            // What failed once fails again: keeping it would only grow the backlog.
            KVLogError("aacEncEncode error");
            pcmData_.clear();
            return false;
        }
        // The library can accept input without giving a frame yet, which is no error; the granule
        // counts as consumed either way.
        if (outArgs.numOutBytes > 0) {
            if (delegate_)
                delegate_->gotAACEncodedData(
                    QByteArray(reinterpret_cast<const char*>(outBytes), outArgs.numOutBytes));
        } else {
            KVLogDebug("not get frame ,return");
        }
        // Removed only now because the input description points into pcmData_. The delegate must
        // therefore not call encode() from its callback: it would find the same granule still at
        // the front.
        pcmData_.remove(0, granule);
    }
    return true;
}

}  // namespace kavora
