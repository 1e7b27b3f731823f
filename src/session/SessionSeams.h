#pragma once
// What the session screen asks of the parts of the session that are built elsewhere: the cast
// itself with its casting screen, the moderator's requests, invitations and waiting room, the
// authorization session, file sharing both ways and the receiver's log. Each is an interface
// whose own bodies stand in until its part lands: they do nothing (a log line says so where the
// user asked for something), so the screen runs without them.
//
// Each part gets the session screen when it is made and reaches the screen's fields through it.
// Main thread only.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "mirroring/CastDesktop.h"
#include "platform/IcmpEchoClient.h"

namespace kavora {

class ConnectSucceedViewController;
class BYOMManager;

// Starting, stopping and recasting the cast, the receiver-screen preview's opening, the
// screen-capture gate, and the casting screen.
class CastControl {
public:
    virtual ~CastControl() = default;
    // Starts a cast for the chosen receiver unless one runs (an approval, an invitation, the
    // receiver's start command).
    virtual void startCastOperator(int kind);
    // The Cast button: stops a running cast, else starts one.
    virtual void castButtonClickOperator() { startCastOperator(1); }
    // Stops a running cast (the casting screen's Stop, system sleep, the receiver's stop).
    virtual void cast_stopCastOperator() {}
    // The stop used when the receiver asks for the preview.
    virtual void stopCastOperatorForMirrorControl() {}
    virtual bool isMirroring() const { return false; }
    // Yes when a cast that the user starts may go on.
    virtual bool screenRecordingJudgePack() { return true; }
    // Opens the receiver-screen window that fits the receiver's rotation.
    virtual void startIfpOperator();
    virtual void serverRotationChangedOperatePack(std::int64_t rotation) { (void)rotation; }
    // A keep-aspect change while casting: the mirroring client sends it.
    virtual void changeAspectAtCasting() {}
    // The disconnect while mirroring: the cast stops, the sound output and the display are
    // given back, the casting flag goes off. Also closes the reconnecting window.
    virtual void stopForDisconnect() {}

    // The casting screen of the current or last cast.
    virtual void createCastViewController() {}
    virtual bool hasCastViewController() const { return false; }
    virtual void setCastScreenDeviceName(const QString& name) { (void)name; }
    virtual void setCastScreenSignalImage(const QString& image) { (void)image; }
    virtual void setCastScreenCameraButton(const QString& image, bool enabled) {
        (void)image;
        (void)enabled;
    }
    // castState 2: the cancel-full-screen look; anything else the full-screen look.
    virtual void setCastScreenFullScreenState(std::int64_t castState) { (void)castState; }
    // multiScreen 1 hides the full-screen control, anything else shows it.
    virtual void setCastScreenMultiScreen(std::int64_t multiScreen) { (void)multiScreen; }
};

// The moderator's side of the session: requests and their time limit, invitations, the
// waiting room, the safe-mode refusal, the request window.
class ModeratorRules {
public:
    virtual ~ModeratorRules() = default;
    virtual void replyCastRequest(std::int64_t value) { (void)value; }
    virtual void inviteCast(const QString& text) { (void)text; }
    virtual void cancelCastInvite() {}
    virtual void replySafeModeCastRequest(std::int64_t value, std::int64_t castType) {
        (void)value;
        (void)castType;
    }
    virtual void enterWaitingRoomStatePack();
    // 0 tells the receiver (exitWait) and shows the session screen; any other value only clears
    // the state.
    virtual void exitWaitingRoomStatePack(int notice) { (void)notice; }
    // The pending request's time limit ran out.
    virtual void closeInteractionTipWindow() {}
    // The tip window's button withdrew the request whose identifier it carried.
    virtual void iniativeCancelRequest(const QString& identifier) { (void)identifier; }
    virtual void confirmInviteCast() {}
    virtual void cancelInviteCast() {}
    virtual void closeRequestWindow() {}
    virtual void stopRequestInteractionTipWindowTimer() {}
};

// Moderation for receivers without the session-control channel: 1 cast, 2 preview, 3 file share.
class AuthorizationSession {
public:
    virtual ~AuthorizationSession() = default;
    virtual void v3_StartAuthPack(int kind);
    virtual void v3_StopAuthPack(int kind) { (void)kind; }
};

// Sharing a file with the receiver and receiving one, and the receiver's log.
class FileSharing {
public:
    virtual ~FileSharing() = default;
    // The embedded file server of this session.
    virtual void startFileServer() {}
    // The file-share button.
    virtual void filrEdoreButtonClickPack();
    // The receiver offers a file (shown floating).
    virtual void showReceiveFileWindow(const QString& deviceName, const QString& fileName,
                                       const QString& url);
    // The gear menu's Log item on this screen: the receiver's log.
    virtual void collectReceiverLog();
    virtual void closeLogWindowIfVisible() {}
    virtual void closeFilePanelIfVisible() {}
};

// The parts a session screen is made with; an empty factory gives the stand-in.
struct SessionServices {
    template <typename T>
    using Factory = std::function<std::unique_ptr<T>(ConnectSucceedViewController& screen)>;
    Factory<CastControl> castControl;
    Factory<ModeratorRules> moderator;
    Factory<AuthorizationSession> authorization;
    Factory<FileSharing> fileSharing;
    // The camera bridge; none: the process's manager.
    BYOMManager* byom = nullptr;
    // The About window; none: the update part's shared window.
    std::function<void()> showAbout;
    // What the cast (without a castControl factory) needs of this desktop.
    CastDesktop castDesktop;
    // The echo client of the link-quality indicator; none: no ping.
    std::function<std::unique_ptr<IcmpEchoClient>()> makePingClient;
};

}  // namespace kavora
