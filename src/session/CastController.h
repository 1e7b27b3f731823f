#pragma once
// The cast as a connected session runs it (its CastControl): starting a cast through a new
// mirroring client, stopping, pausing and full screen, the client's status codes, the recast
// after a lost connection (as RecastPolicy counts it) with its reconnecting window, keeping the
// display awake, routing the sound to the virtual output and back, the screen-capture gate in
// front of a cast the user starts, the casting screen, and opening and swapping the
// receiver-screen windows (the session's HostPreviewWindows) by the receiver's rotation.
//
// Starting is idempotent (approvals, invitations and the receiver's commands start a cast when
// none runs); only the Cast button toggles. Status reports of a client that is no longer the
// current one are ignored. Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/Device.h"
#include "mirroring/CastDesktop.h"
#include "mirroring/RTSPClient.h"
#include "session/CastControl.h"
#include "session/CastOperator.h"
#include "session/CastViewController.h"
#include "session/ReconnectingWindowController.h"

namespace kavora {

class CastSessionScreen;

class CastController : public QObject,
                       public CastControl,
                       public CastOperator,
                       private ReconnectingWindowOperator {
public:
    // What cast control needs of the machine; standard() gives the desktop's over its parts.
    struct Environment {
        std::function<std::unique_ptr<RTSPClient>(DevicePtr)> makeClient;
        // Keeps the display awake while the token lives; none when that cannot be had.
        std::function<std::shared_ptr<void>(QString* error)> keepDisplayAwake;
        std::function<QString()> defaultOutput;
        std::function<void(const QString&)> routeOutput;
        std::function<void(const QString&)> setDefaultOutput;
        std::function<bool()> canRecordScreen;
        std::function<void()> showCaptureScreenPermission;
        // Closes the questions a cast asked that are still unanswered (the cast has ended).
        std::function<void()> closeCastQuestions;
        // Whether a minimised main window can be brought back by the user (a tray or a task
        // list); where it cannot, a cast leaves the casting screen shown.
        std::function<bool()> canReachMinimizedWindow;
        // The mirroring client over this desktop, remote control asking the user's consent and
        // showing the permission window; the display inhibitor, the sound outputs and the capture
        // permission.
        static Environment standard(const CastDesktop& desktop);
    };

    CastController(CastSessionScreen& screen, Environment env);
    // Owning the screen's adapter.
    CastController(std::unique_ptr<CastSessionScreen> screen, Environment env);
    ~CastController() override;

    // CastControl (the session screen's side).
    void castButtonClickOperator() override;
    void startCastOperator(int kind) override;
    void cast_stopCastOperator() override;
    void stopCastOperatorForMirrorControl() override;
    bool isMirroring() const override;
    bool screenRecordingJudgePack() override;
    void startIfpOperator() override;
    void serverRotationChangedOperatePack(std::int64_t rotation) override;
    void changeAspectAtCasting() override;
    void stopForDisconnect() override;
    void createCastViewController() override;
    bool hasCastViewController() const override { return castViewController_ != nullptr; }
    void showCastViewController() override;
    void setCastScreenWaitingRoom(bool waiting) override;
    void setCastScreenDeviceName(const QString& name) override;
    void setCastScreenSignalImage(const QString& image) override;
    void setCastScreenCameraButton(const QString& image, bool enabled) override;
    void setCastScreenFullScreenState(std::int64_t castState) override;
    void setCastScreenMultiScreen(std::int64_t multiScreen) override;

    // CastOperator (the casting screen's buttons).
    void cast_disConnectOperator() override;
    void cast_pauseCastOperator() override;
    void cast_fullScreenOperator() override;
    void cast_filrEdoreOperator() override;
    void cast_byomBtnClickOperator() override;

    void startMirror(DevicePtr device);
    void pauseResumeCast();
    void startFullScreenOperator();
    void stopFullScreenOperator();
    void keepScreenOn();
    void stopWakeTimer();
    void mute_on();
    void mute_off();

    // The recast.
    void recastPack();
    void recastOperator();
    void recastSuccessPack();
    void recastCancelPack();
    void creatReconnectingWindow(int attempt);
    void reconnecting_cancelButtonClick() override;

    RTSPClient* mRtspClient() const { return mRtspClient_.get(); }
    CastViewController* castViewController() const { return castViewController_; }
    bool isCast() const { return isCast_; }
    bool isDisplayKeptAwake() const { return assertion_ != nullptr; }
    QString defaultAudioId() const { return defaultAudioId_; }

private:
    void onMonitorStatus(std::int32_t status);
    // The client stopped and dropped, the sound and the display given back.
    void stopClient();
    // stopClient, and the recast state cleared.
    void commonStop();
    void endRecast();
    void stopFromCastingScreen(bool windowFirst);
    void retireClient();
    void showTip(const char* message, const char* button, const char* identifier);
    void bringMainWindowToFront();
    void miniaturizeMainWindow();
    // changeToHostPreview and changeToVerticalHostPreview.
    void changeToPreview(bool portrait);

    std::unique_ptr<CastSessionScreen> ownedScreen_;
    CastSessionScreen& screen_;
    Environment env_;
    std::unique_ptr<RTSPClient> mRtspClient_;
    std::uint64_t clientGeneration_ = 0;
    bool isCast_ = false;
    QString defaultAudioId_;
    std::shared_ptr<void> assertion_;
    QPointer<CastViewController> castViewController_;
    // The link-quality icon last shown, for a casting screen made later.
    QString signalImage_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kavora
