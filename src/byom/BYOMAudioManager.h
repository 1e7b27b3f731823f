#pragma once
// The microphone feed: the receiver's 16-bit mono microphone PCM converted to the virtual
// microphone's format (interleaved 2-channel 32-bit float at 44100 Hz) and sent to it by UDP.
// The converter is rebuilt at the start of every microphone stream for the control type in use
// (type 1: 44100 Hz input, same-rate conversion; type 2: 22050 Hz input, rate conversion).
//
// Both calls run on the thread that delivers the microphone stream; nothing is locked.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

#include "byom/BYOMAudioUdpClient.h"
#include "mirroring/KVAudioResampleHandle.h"

namespace kavora {

class BYOMAudioManager {
public:
    static constexpr int kOutputFrameBytes = 2 * 4;

    // The virtual microphone's port on the loopback address (NetworkPorts).
    BYOMAudioManager();
    BYOMAudioManager(const QString& host, quint16 port);

    // Types 1 and 2 make a new converter; any other leaves the feed sending nothing.
    void reInitResampleHandle(std::int64_t controlType);
    // Converts and sends one buffer; returns the datagrams sent (0 before a stream start, with
    // another type, or when the conversion fails).
    int sendAudioDataToDriver(const QByteArray& pcm);

    std::int64_t currentControlType() const { return currentControlType_; }

private:
    std::unique_ptr<KVAudioResampleHandle> byomAudioResampleHandle_;
    BYOMAudioUdpClient byomAudioUdpClient_;
    std::int64_t currentControlType_ = 0;
    int buffersSinceLog_ = 0;
};

}  // namespace kavora
