#pragma once
// What the session asks of its cast: starting, stopping and recasting it, the receiver-screen
// preview's opening and its swap when the receiver turns, the screen-capture gate, and the
// casting screen. CastController is the one the application runs. Main thread only.
#include <QString>
#include <cstdint>

namespace kavora {

class CastControl {
public:
    virtual ~CastControl() = default;
    // Starts a cast for the chosen receiver unless one runs (an approval, an invitation, the
    // receiver's start command).
    virtual void startCastOperator(int kind) = 0;
    // The Cast button: stops a running cast, else starts one.
    virtual void castButtonClickOperator() = 0;
    // Stops a running cast (the casting screen's Stop, system sleep, the receiver's stop).
    virtual void cast_stopCastOperator() = 0;
    // The stop used when the receiver asks for the preview.
    virtual void stopCastOperatorForMirrorControl() = 0;
    virtual bool isMirroring() const = 0;
    // Yes when a cast that the user starts may go on.
    virtual bool screenRecordingJudgePack() = 0;
    // Opens the receiver-screen window that fits the receiver's rotation.
    virtual void startIfpOperator() = 0;
    virtual void serverRotationChangedOperatePack(std::int64_t rotation) = 0;
    // A keep-aspect change while casting: the mirroring client sends it.
    virtual void changeAspectAtCasting() = 0;
    // The disconnect while mirroring: the cast stops, the sound output and the display are
    // given back, the casting flag goes off. Also closes the reconnecting window.
    virtual void stopForDisconnect() = 0;

    // The casting screen of the current or last cast.
    virtual void createCastViewController() = 0;
    virtual bool hasCastViewController() const = 0;
    // The casting screen (made when there is none) becomes the main window's content.
    virtual void showCastViewController() = 0;
    // The casting screen's waiting-room tip shows (true), or its full-screen control does.
    virtual void setCastScreenWaitingRoom(bool waiting) = 0;
    virtual void setCastScreenDeviceName(const QString& name) = 0;
    virtual void setCastScreenSignalImage(const QString& image) = 0;
    virtual void setCastScreenCameraButton(const QString& image, bool enabled) = 0;
    // castState 2: the cancel-full-screen look; anything else the full-screen look.
    virtual void setCastScreenFullScreenState(std::int64_t castState) = 0;
    // multiScreen 1 hides the full-screen control, anything else shows it.
    virtual void setCastScreenMultiScreen(std::int64_t multiScreen) = 0;
};

}  // namespace kavora
