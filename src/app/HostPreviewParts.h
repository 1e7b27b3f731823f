#pragma once
// What the receiver service needs of the host preview: the receiver-screen decoder and the
// player for the receiver's sound. The host-preview library provides both (H264Decoder,
// KVCAudioStreamPlayer); the application adapts them to these interfaces.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace kavora {

class PreviewDecoder {
public:
    virtual ~PreviewDecoder() = default;
    // H264Decoder::decodeFrameData: flag 0 codec configuration, 1 a frame; the decoder keeps
    // only buffers from the connected receiver. On the caller's thread.
    virtual void decodeFrameData(const std::uint8_t* data, std::uint32_t length, int firstFrameFlag,
                                 const QString& senderIp) = 0;
    // H264Decoder::exitPreviewForAbnormalBySelf: tells the open receiver-screen window.
    virtual void exitPreviewForAbnormalBySelf() = 0;
    // Makes this decoder the one KavoraGlobal keeps (setH264Decoder), where the windows find it.
    virtual void publish() = 0;
};

// Linear PCM as the inbound server announces it.
struct PcmFormat {
    double sampleRate = 44100;
    std::uint32_t formatID = 0x6c70636d;  // 'lpcm'
    std::uint32_t formatFlags = 12;       // signed integer, packed
    std::uint32_t channelsPerFrame = 2;
    std::uint32_t bitsPerChannel = 16;
    std::uint32_t framesPerPacket = 1;
};

class PreviewAudioPlayer {
public:
    virtual ~PreviewAudioPlayer() = default;
    // Queues PCM of the announced format.
    virtual void play(const QByteArray& pcm) = 0;
    // Stops at once; harmless when already stopped.
    virtual void stop() = 0;
};

}  // namespace kavora
