#pragma once
// The cast as the connected-session screen runs it: starting a cast through a new mirroring
// client, stopping, pausing and full screen, the client's status codes, the recast after a lost
// connection with its reconnecting window, keeping the display awake, routing the sound to the
// virtual output and back, and the screen-capture gate in front of a cast the user starts.
//
// Starting is idempotent (approvals, invitations and the receiver's commands start a cast when
// none runs); only the Cast button toggles. Status reports of a client that is no longer the
// current one are ignored. The recast count is process-wide, reset at every fresh start, at a
// successful connection, a cancel and a disconnect. Main thread only.
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/Device.h"
#include "mirroring/RTSPClient.h"
#include "session/CastOperator.h"
#include "session/ReconnectingWindowController.h"

namespace kavora {

class CastSessionScreen;

class CastControl : public QObject, public CastOperator, private ReconnectingWindowOperator {
public:
    // At most this many recast attempts follow each other.
    static constexpr int kMaxRecastAttempts = 5;

    // What cast control needs of the machine; standard() gives the desktop's.
    struct Environment {
        std::function<std::unique_ptr<RTSPClient>(DevicePtr)> makeClient;
        // Keeps the display awake while the token lives; none when that cannot be had.
        std::function<std::shared_ptr<void>(QString* error)> keepDisplayAwake;
        std::function<QString()> defaultOutput;
        std::function<void(const QString&)> routeOutput;
        std::function<void(const QString&)> setDefaultOutput;
        std::function<bool()> canRecordScreen;
        std::function<void()> showCaptureScreenPermission;
        static Environment standard();
    };

    explicit CastControl(CastSessionScreen& screen, Environment env = Environment::standard());
    ~CastControl() override;

    // The Cast button: stops a cast that runs, else starts one for the chosen receiver.
    void castButtonClickOperator();
    // An approved request or authorization, an accepted invitation, the receiver's start
    // command: starts a cast unless one runs. The argument is not used (callers pass 1).
    void startCastOperator(std::int64_t reason = 1);
    void startMirror(DevicePtr device);
    // The receiver asks for the preview: the cast stops.
    void stopCastOperatorForMirrorControl();
    // The session ends: a running cast stops, the recast state is cleared (the session screen
    // changes its own view).
    void stopForDisconnect();
    bool isMirroring() const;
    void pauseResumeCast();
    void startFullScreenOperator();
    void stopFullScreenOperator();
    // The keep-aspect value changed while casting (also on "changeAspectAtCasting").
    void sendScreenChange();
    // The gate in front of a cast the user starts: true when the screen can be captured; else
    // the permission window shows and the answer is false.
    bool screenRecordingJudgePack();

    void keepScreenOn();
    void stopWakeTimer();
    void mute_on();
    void mute_off();

    // CastOperator (the casting screen's buttons).
    void cast_disConnectOperator() override;
    void cast_pauseCastOperator() override;
    void cast_stopCastOperator() override;
    void cast_fullScreenOperator() override;
    void cast_filrEdoreOperator() override;
    void cast_byomBtnClickOperator() override;

    // The recast.
    void recastPack();
    void recastOperator();
    void recastSuccessPack();
    void recastCancelPack();
    void creatReconnectingWindow(int attempt);
    void reconnecting_cancelButtonClick() override;

    RTSPClient* mRtspClient() const { return mRtspClient_.get(); }
    bool isCast() const { return isCast_; }
    bool isDisplayKeptAwake() const { return assertion_ != nullptr; }
    QString defaultAudioId() const { return defaultAudioId_; }
    static int recastAttemptCount();
    static void setRecastAttemptCount(int count);

private:
    void onMonitorStatus(std::int32_t status);
    // The client stopped and dropped, the sound and the display given back.
    void stopClient();
    // stopClient, and the recast state cleared.
    void commonStop();
    void stopFromCastingScreen(bool windowFirst);
    void endRecast();
    void retireClient();
    void showTip(const char* message, const char* button, const char* identifier);
    void bringMainWindowToFront();
    void miniaturizeMainWindow();

    CastSessionScreen& screen_;
    Environment env_;
    std::unique_ptr<RTSPClient> mRtspClient_;
    std::uint64_t clientGeneration_ = 0;
    bool isCast_ = false;
    QString defaultAudioId_;
    std::shared_ptr<void> assertion_;
    bool isRsFirstTime_ = false;
    QTimer interactionTipWindowTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kavora
