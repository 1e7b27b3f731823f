#pragma once
// A camera bridge that controls nothing: the receiver's camera and microphone stay off, no
// virtual camera or microphone is fed, and what it is handed is dropped. Test doubles that care
// about a few calls start from it.
#include "byom/BYOMManager.h"

namespace kavora {

class NullBYOMManager : public BYOMManager {
public:
    void setDelegate(BYOMManagerOperator*) override {}
    void startBYOM(const QString&) override {}
    void stopBYOM() override {}
    void openBYOM(bool, bool) override {}
    void closeBYOM(bool, bool) override {}
    void quitBYOM() override {}
    bool isBYOMCameraRuning() const override { return false; }
    void setupCam() override {}
    void teardownCam() override {}
    void decodeCameraFrame(const std::uint8_t*, std::uint32_t, std::int8_t,
                           const QString&) override {}
    void resetResampleValue() override {}
    void sendAudioData(const QByteArray&) override {}
};

}  // namespace kavora
