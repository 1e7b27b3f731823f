#pragma once
// What the bridge's manager asks of the camera-control side (ByomController; a recording double
// in tests).
#include <cstdint>
#include <string>

#include "byom/ByomStatus.h"

namespace kavora {

class ByomControllerOperator {
public:
    virtual ~ByomControllerOperator() = default;
    // On the reporting protocol's thread; event and connected are 0. Must not block.
    virtual void byomStateChangedAction(ByomStatus status) = 0;
};

class ByomControl {
public:
    virtual ~ByomControl() = default;
    // The delegate must outlive its setting (clear it with nullptr before it goes).
    virtual void setDelegate(ByomControllerOperator* delegate) = 0;
    virtual void init(const std::string& ip) = 0;     // a bridge session begins
    virtual void unInit() = 0;                        // and ends
    virtual std::int64_t getControlType() const = 0;  // -1 none, 1 or 2

    virtual void startCamera(std::int32_t width, std::int32_t height, std::int32_t fps) = 0;
    virtual void startMicphone(std::int32_t sampleRate, std::int32_t channels) = 0;
    virtual void stopCamera() = 0;
    virtual void stopMicphone() = 0;
    virtual void quitByom() = 0;
    virtual bool getIsCameraRunning() const = 0;
    virtual bool getIsMicPhoneRuning() const = 0;
};

}  // namespace kavora
