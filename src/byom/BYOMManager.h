#pragma once
// The camera bridge: control of the receiver's camera and microphone, the decoder of the camera
// stream, and the feeds of the virtual camera and the virtual microphone. One manager per
// process; its status reaches the delegate on the main queue.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "byom/ByomStatus.h"

namespace kavora {

class BYOMManagerOperator {
public:
    virtual ~BYOMManagerOperator() = default;
    // The record is valid during the call only.
    virtual void byomStatusChangedEvent(const ByomStatus* status) { (void)status; }
};

class BYOMManager {
public:
    // The process's manager, made on the first call (which also readies the camera driver).
    static BYOMManager& getInstance();
    virtual ~BYOMManager() = default;

    // Not owned; the delegate clears itself (setDelegate(nullptr)) before it goes away.
    virtual void setDelegate(BYOMManagerOperator* delegate) = 0;
    virtual void startBYOM(const QString& receiverIp) = 0;
    virtual void stopBYOM() = 0;
    virtual void openBYOM(bool camera, bool microphone) = 0;
    virtual void closeBYOM(bool camera, bool microphone) = 0;
    virtual void quitBYOM() = 0;
    virtual bool isBYOMCameraRuning() const = 0;
    virtual bool isBYOMMicrophoneRunning() const { return false; }
    virtual void setupCam() = 0;
    virtual void teardownCam() = 0;
    // Camera stream bytes (flag 0 codec configuration, 1 a frame), on the caller's thread.
    virtual void decodeCameraFrame(const std::uint8_t* data, std::uint32_t length,
                                   std::int8_t frameFlag, const QString& senderIp) = 0;
    virtual void resetResampleValue() = 0;
    // Microphone PCM: resampled and sent to the virtual microphone.
    virtual void sendAudioData(const QByteArray& pcm) = 0;
};

}  // namespace kavora
