#pragma once
// What the camera bridge feeds besides the control protocols: the decoder of the receiver's
// camera stream with the virtual camera behind it, the virtual microphone, and the camera
// driver they need. This base feeds nothing and drops what it is handed: the bridge's media
// side on a machine without it.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kavora {

class ByomMediaFeeds {
public:
    virtual ~ByomMediaFeeds() = default;
    // Main thread: the camera feed is readied and let go with the camera button.
    virtual void setupCamPack() {}
    virtual void teardownCamPack() {}
    // The inbound server's threads: one camera buffer (flag 0 codec configuration, 1 a frame).
    virtual void decodeFrameData(const std::uint8_t* data, std::uint32_t length,
                                 std::int8_t firstFrameFlag, const QString& senderIp) {
        (void)data, (void)length, (void)firstFrameFlag, (void)senderIp;
    }
    // The microphone's resampler for the control type that runs (1 or 2).
    virtual void reInitResampleHandle(std::int64_t controlType) { (void)controlType; }
    virtual void sendAudioDataToDriver(const QByteArray& pcm) { (void)pcm; }
};

}  // namespace kavora
