#pragma once
// Runs one of the two camera-control protocols with the receiver: the first type (port 8700)
// when a bridge session starts, and the second type (port 8600) on the same address once the
// first cannot connect. Camera and microphone requests go to whichever runs; every status
// report goes up to the delegate as a record with only allowed and cameraAvailable filled in.
//
// Threads: requests, queries, init and unInit come from the main thread; the protocols' reports
// arrive on their own threads, and may start the second type (from the first type's thread) or
// end the first (from the second type's thread). One lock guards the fields; it is never held
// while waiting for a protocol thread to end, and a protocol object that is replaced is always
// stopped and joined before it is deleted.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "byom/ByomControl.h"
#include "byom/ByomStatus.h"

namespace kavora {

class ByomMonitor;
class ByomThread;

class ByomController final : public ByomControl {
public:
    // The process's controller, made on first use and kept to the end of the process.
    static ByomController& getInstance();

    ByomController();
    ~ByomController() override;  // ends both protocols
    ByomController(const ByomController&) = delete;
    ByomController& operator=(const ByomController&) = delete;

    void setDelegate(ByomControllerOperator* delegate) override;
    void init(const std::string& ip) override;  // starts the first type, ending what ran
    void init2(const std::string& ip);          // starts the second type, in place of the first
    void unInit() override;                     // ends both
    std::int64_t getControlType() const override;

    void startCamera(std::int32_t width, std::int32_t height, std::int32_t fps) override;
    void startMicphone(std::int32_t sampleRate, std::int32_t channels) override;
    void stopCamera() override;
    void stopMicphone() override;
    void quitByom() override;
    bool getIsCameraRunning() const override;
    bool getIsMicPhoneRuning() const override;

    // Ends the first type's object once the second type reports.
    void releaseNewCon();

private:
    static void byomStateChangedCallback(ByomStatus status, void* user);
    void unInitNewCon();
    void unInitOldCon();
    void stopDevicesLocked();

    mutable std::mutex lock_;
    std::unique_ptr<ByomThread> byomThread;
    std::string ip;
    std::unique_ptr<ByomMonitor> byomMonitor;
    std::int64_t currentControlType = -1;
    ByomControllerOperator* delegate = nullptr;
};

}  // namespace kavora
