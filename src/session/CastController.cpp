/*
 * Runs one mirroring client at a time and keeps the sound output, the display, the windows and the
 * KavoraGlobal flags in step with it. Each start goes through startMirror and each stop through
 * stopClient, which gives back what the start took. The client's status codes come in through
 * onMonitorStatus: a successful connection ends a recast, while a time-out stops the client and
 * starts a new one until RecastPolicy has no attempt left. KavoraGlobal's recasting flag tells
 * startMirror which kind of start it is, so it has to be set before a retry and cleared after it.
 */
#include "session/CastController.h"

#include <QJsonDocument>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "core/KavoraGlobal.h"
#include "core/Logger.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "mirroring/AudioOutputSwitcher.h"
#include "mirroring/MirroringControlClient.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "preview/HostPreviewWindows.h"
#include "session/CastSessionScreen.h"
#include "session/CastViewController.h"
#include "session/ModeratorPolicy.h"
#include "session/RecastPolicy.h"
#include "widgets/GetPermissionWindowController.h"
#include "widgets/KavoraGlobalWindows.h"
#include "widgets/PermissionUtils.h"
#include "widgets/PromptWindow.h"
#include "widgets/WidgetNotifications.h"

namespace kavora {

CastController::Environment CastController::Environment::standard(const CastDesktop& desktop) {
    RemoteController::Environment remote;
    // The factory is captured by value, so the environment does not depend on the desktop object's
    // lifetime. The preset text is what gets logged when the desktop has no factory at all.
    remote.makeInjector = [make = desktop.makeInputInjector]() -> std::unique_ptr<InputInjector> {
        QString error = QStringLiteral("no input on this desktop");
        std::unique_ptr<InputInjector> injector = make ? make(&error) : nullptr;
        if (!injector) KVLogError("remote control cannot inject input: {}", error);
        return injector;
    };
    remote.hasConsent = [] {
        return PermissionUtils::remoteControlConsent() == PermissionUtils::Consent::kAllowed;
    };
    remote.askForConsent = [] { PermissionUtils::requestRemoteControlConsentOnce(); };
    remote.showPermissionWindow = [] {
        GetPermissionWindowController::sharedGetPermissionWindow()->showRemoteControlPermission();
    };
    Environment env;
    // The remote-control parts are moved in here, so they must be filled in completely before this
    // line. Each client made later gets the same captured parts.
    env.makeClient = [parts = MirroringControlClient::Environment::forDesktop(
                          desktop.video, std::move(remote))](DevicePtr device) {
        return std::make_unique<MirroringControlClient>(std::move(device), parts);
    };
    env.keepDisplayAwake = [keep = desktop.keepDisplayAwake](QString* error) {
        // The error pointer is written without a test, so a caller has to pass a valid one.
        if (!keep) {
            *error = QStringLiteral("nothing keeps this desktop's display awake");
            return std::shared_ptr<void>();
        }
        return std::shared_ptr<void>(keep(error));
    };
    env.defaultOutput = [] { return audio_get_default_output(); };
    env.routeOutput = [](const QString& name) { audio_route_output(name); };
    env.setDefaultOutput = [](const QString& name) { audio_set_default_output(name); };
    env.canRecordScreen = [] { return PermissionUtils::canRecordScreen(); };
    env.showCaptureScreenPermission = [] {
        GetPermissionWindowController::sharedGetPermissionWindow()->showCaptureScreenPermission();
    };
    env.closeCastQuestions = [] { PromptWindow::closePrompts(); };
    env.canReachMinimizedWindow = [] {
        return QSystemTrayIcon::isSystemTrayAvailable() || PermissionUtils::hasTaskList();
    };
    return env;
}

// The screen is only referenced here and has to outlive the controller.
CastController::CastController(CastSessionScreen& screen, Environment env)
    : screen_(screen), env_(std::move(env)) {}

// The reference is bound to the object just moved into ownedScreen_. This relies on ownedScreen_
// being declared before screen_, since members are initialised in the order of declaration.
CastController::CastController(std::unique_ptr<CastSessionScreen> screen, Environment env)
    : ownedScreen_(std::move(screen)), screen_(*ownedScreen_), env_(std::move(env)) {}

// Clearing the flag comes first. A retired client is destroyed later from the main queue and may
// outlive the controller; its callback holds a copy of the flag and then returns without touching
// a member.
CastController::~CastController() {
    *alive_ = false;
    // The reconnecting window is shared, so the delegate is cleared only when it is still this
    // controller; another one's stays in place.
    ReconnectingWindowController* window = ReconnectingWindowController::sharedReconnectingWindow();
    if (window->reconnectingWindowDelegate() == this)
        window->setReconnectingWindowDelegate(nullptr);
    retireClient();
    // The pointer is a QPointer, which is null if the casting screen has already been destroyed,
    // and deleting null does nothing.
    delete castViewController_.data();
}

// A client that exists but is not busy does not count as a cast, so a start may replace it.
bool CastController::isMirroring() const {
    return mRtspClient_ && mRtspClient_->isBusy();
}

// A client may be the one calling us: it goes once the current call has returned.
void CastController::retireClient() {
    // The member is empty as soon as the pointer has moved, while the object lives on in the
    // queued lambda and goes with it. A shared_ptr is used because a lambda holding a unique_ptr
    // could not be copied.
    if (!mRtspClient_) return;
    std::shared_ptr<RTSPClient> old(std::move(mRtspClient_));
    MainQueue::async([old] {});
}

// Starting and stopping.

void CastController::castButtonClickOperator() {
    if (isMirroring()) {
        KVLogInfo("user click btn to stop mirror....");
        commonStop();
        screen_.setIsInviteCast(false);
        screen_.showSessionView();
        KVLogInfo("<startCastOperator> change view");
        KavoraGlobal::setIsPauseCast(false);
    } else {
        KVLogInfo("user click btn to start mirror------");
        startMirror(KavoraGlobal::getChoseDevice());
    }
}

// The kind plays no part. The test for a running cast makes repeated start commands harmless,
// where startMirror itself would replace the client.
void CastController::startCastOperator(int) {
    if (isMirroring()) {
        KVLogInfo("a cast runs already: nothing to start");
        return;
    }
    KVLogInfo("user click btn to start mirror------");
    startMirror(KavoraGlobal::getChoseDevice());
}

void CastController::startMirror(DevicePtr device) {
    // Tested before anything changes, so a start without a receiver leaves the client, the sound
    // and the flags as they were.
    if (!device) {
        KVLogError("no receiver to cast to");
        return;
    }
    // Read once and used twice below: a retry keeps the attempt count and does not minimise the
    // main window.
    const bool recasting = KavoraGlobal::getIsRecasting();
    if (!recasting) RecastPolicy::reset();  // a fresh start counts from 1 again
    // Retired before the assignment below, which would otherwise destroy the old client on the
    // spot, perhaps inside its own callback.
    retireClient();
    mRtspClient_ = env_.makeClient(device);
    // Each client gets its own number. If client 1 reports after client 2 was made, its callback
    // compares 1 with 2 and returns.
    const std::uint64_t generation = ++clientGeneration_;
    mRtspClient_->setMonitorCallback([this, generation, alive = alive_](std::int32_t status) {
        // The flag has to be tested first, because reading clientGeneration_ already needs a
        // living controller.
        if (!*alive || generation != clientGeneration_) return;  // not the current client
        onMonitorStatus(status);
    });
    keepScreenOn();
    mRtspClient_->startMrror();
    // A default still on the virtual output (a cast that never ended) is not worth keeping:
    // restoring then falls back to the output that the routing saved.
    const QString current = env_.defaultOutput();
    defaultAudioId_ = current == QLatin1String(kKavoraAudioDeviceName) ? QString() : current;
    // Must follow the reading of the default output above; afterwards the virtual output could be
    // read as the user's own.
    mute_on();
    KavoraGlobal::setDefaultAudioId(defaultAudioId_);
    if (!recasting) miniaturizeMainWindow();
    isCast_ = true;
    KavoraGlobal::setIsCasting(true);
    // A casting screen that is already there is used again, so a recast keeps the one the user was
    // looking at.
    if (!castViewController_) createCastViewController();
    screen_.showCastingView(castViewController_);
    KVLogInfo("<startMirror> change view");
    screen_.updateWaitingRoomRelateUI(false);
    screen_.exitWaitingRoomStatePack(1);
}

// Undoes what startMirror set up but leaves the recast count and flag alone, which lets
// recastOperator use it between two attempts. It can run without a client; the sound and the
// display are given back all the same.
void CastController::stopClient() {
    isCast_ = false;
    if (mRtspClient_) mRtspClient_->stopMirror();
    retireClient();
    mute_off();
    stopWakeTimer();
    KavoraGlobal::setIsCasting(false);
}

void CastController::commonStop() {
    stopClient();
    endRecast();  // a stopped cast has nothing left to retry
    if (env_.closeCastQuestions) env_.closeCastQuestions();
}

// Used after success as well as after a stop. Left set, the recasting flag would make the user's
// next start pass for a retry, with the old count and the main window not minimised.
void CastController::endRecast() {
    ReconnectingWindowController::sharedReconnectingWindow()->close();
    RecastPolicy::reset();
    KavoraGlobal::setIsRecasting(false);
}

// The receiver's preview request brings the window forward before it clears the pause flag;
// the casting screen's Stop the other way round.
void CastController::stopFromCastingScreen(bool windowFirst) {
    if (isMirroring()) {
        KVLogInfo("enter cast_stopCastOperator to stop mirror....");
        commonStop();
        screen_.setIsInviteCast(false);
        screen_.showSessionView();
        KVLogInfo("<cast_stopCastOperator> change view");
        if (windowFirst) bringMainWindowToFront();
        KavoraGlobal::setIsPauseCast(false);
        if (!windowFirst) bringMainWindowToFront();
    }
    // Outside the test above, so the waiting room is left even when no cast was running.
    if (KavoraGlobal::getIsWaitingRoomState()) screen_.exitWaitingRoomStatePack(0);
}

void CastController::stopCastOperatorForMirrorControl() {
    stopFromCastingScreen(true);
}

void CastController::cast_stopCastOperator() {
    stopFromCastingScreen(false);
}

void CastController::stopForDisconnect() {
    // Wider than isMirroring: a client that exists but is not busy, or a casting flag still set,
    // also needs the full stop. Otherwise only the reconnecting window and the recast state are
    // cleared.
    if (mRtspClient_ || isCast_) {
        commonStop();
        KavoraGlobal::setIsPauseCast(false);
    } else {
        endRecast();
    }
}

// The client's status codes.

void CastController::onMonitorStatus(std::int32_t status) {
    switch (status) {
        case MIRROR_SOCKET_CONNECT_SUCCESS:
            KVLogInfo("enter MIRROR_SOCKET_CONNECT_SUCCESS call back--");
            // The first connection of a fresh cast comes here too; there is then no recast to end,
            // and the main window is minimised again.
            recastSuccessPack();
            break;
        case MIRROR_SOCKET_CLOSE_BY_HEARTBEAT_TIMEOUT:
            KVLogInfo("enter MIRROR_SOCKET_CLOSE_BY_HEARTBEAT_TIMEOUT call back--");
            recastPack();
            break;
        case MIRROR_SOCKET_CLOSE_BY_TIMEOUT:
            KVLogInfo("enter MIRROR_SOCKET_CLOSE_BY_TIMEOUT call back--");
            recastPack();
            break;
        case MIRROR_SOCKET_CLOSE_BY_SERVEREXIT:
            // Only logged: the client, the casting flag and the view stay as they are.
            KVLogInfo("enter MIRROR_SOCKET_CLOSE_BY_SERVEREXIT call back--");
            break;
        // The braces are needed because a variable is initialised in this case, and the jump to
        // default may not cross that.
        case MIRROR_SOCKET_CONNECT_FAILED: {
            // A failure reported while the global connecting flag is off changes nothing.
            if (!KavoraGlobal::getIsConnecting()) break;
            commonStop();  // a refused connection during a recast ends the recast too
            screen_.showSessionView();
            KVLogInfo("<MIRROR_SOCKET_CONNECT_FAILED> change view");
            screen_.setIsInviteCast(false);
            QWidget* window = KavoraGlobal::getOnlyWindow();
            // A window that is already visible is left alone, so it is not raised over the user's
            // other windows.
            if (window && (!window->isVisible() || window->isMinimized())) bringMainWindowToFront();
            KavoraGlobal::setIsPauseCast(false);
            break;
        }
        default:
            break;
    }
}

// The recast.

void CastController::recastSuccessPack() {
    endRecast();
    miniaturizeMainWindow();
}

void CastController::recastPack() {
    bringMainWindowToFront();
    // Must be set before recastOperator runs. Without it startMirror would reset the count, each
    // retry would be number 1 again, and the limit would not be reached.
    KavoraGlobal::setIsRecasting(true);
    recastOperator();
}

void CastController::recastOperator() {
    // No value means the attempts are used up, and the recast then ends exactly as if the user had
    // pressed Cancel.
    const std::optional<int> attempt = RecastPolicy::nextAttempt();
    if (!attempt) {
        recastCancelPack();
        return;
    }
    creatReconnectingWindow(*attempt);
    // Stopping first makes mute_off run before startMirror reads the default output again. When a
    // time-out leads here, this still runs inside the old client's callback, which is why
    // retireClient puts off its destruction.
    stopClient();
    startMirror(KavoraGlobal::getChoseDevice());
}

void CastController::creatReconnectingWindow(int attempt) {
    ReconnectingWindowController* window = ReconnectingWindowController::sharedReconnectingWindow();
    window->showAttempt(attempt, RecastPolicy::kMaxRecastAttempts);
    // Claimed with each attempt, because the window is shared and its Cancel button reports to
    // whichever delegate was set last.
    window->setReconnectingWindowDelegate(this);
}

// Reached from the Cancel button and from a used-up count. commonStop also closes the reconnecting
// window and clears the flag, so nothing retries afterwards.
void CastController::recastCancelPack() {
    commonStop();
    screen_.showSessionView();
    KVLogInfo("<recastCancelPack> change view");
}

void CastController::reconnecting_cancelButtonClick() {
    recastCancelPack();
}

// Pause, full screen, the aspect ratio.

void CastController::pauseResumeCast() {
    if (!mRtspClient_) return;
    // A running cast toggles: unpaused gives true, paused gives false. A client that is not busy
    // gives false, so a stale pause is lifted. The client and the global flag get the same value
    // and stay in step.
    const bool pause = isMirroring() && !mRtspClient_->getPauseMark();
    mRtspClient_->setMirrorPause(pause);
    KavoraGlobal::setIsPauseCast(pause);
}

void CastController::changeAspectAtCasting() {
    if (mRtspClient_) mRtspClient_->sendScreenChange();
}

void CastController::startFullScreenOperator() {
    // Only the command goes out; no flag or view changes here.
    const QJsonObject command{{QStringLiteral("requestCast"), 8}};
    KVLogInfo("send to server:<{}>", QJsonDocument(command).toJson(QJsonDocument::Compact));
    screen_.sendSessionCommand(command);
}

void CastController::stopFullScreenOperator() {
    const QJsonObject command{{QStringLiteral("exitFullscreen"), QStringLiteral("N")}};
    KVLogInfo("send to server:<{}>", QJsonDocument(command).toJson(QJsonDocument::Compact));
    screen_.sendSessionCommand(command);
}

// The gate, the display, the sound.

bool CastController::screenRecordingJudgePack() {
    if (env_.canRecordScreen()) return true;
    // No system prompt stands in front on this desktop, so the permission window shows also
    // the first time; the first-time mark is kept as it was.
    if (screen_.isRsFirstTime()) {
        // The stored mark and the session's copy are cleared together, so they agree now and after
        // a restart. The permission window shows whether or not this was the first time.
        UserDefaults::standard().setInteger(QString::fromLatin1(kRsAskFirstTime), 0);
        screen_.setIsRsFirstTime(false);
    }
    env_.showCaptureScreenPermission();
    return false;
}

void CastController::keepScreenOn() {
    QString error;
    // The new token is obtained before the assignment drops an old one, so a repeated call leaves
    // no gap. A failure is only logged and the cast goes on.
    assertion_ = env_.keepDisplayAwake ? env_.keepDisplayAwake(&error) : nullptr;
    if (!assertion_) KVLogInfo("fail to keep screen from lock: {}", error);
}

void CastController::stopWakeTimer() {
    assertion_.reset();  // released once: the token goes with its last holder
}

// No volume is changed: the sound is sent to the virtual output, away from the user's own.
void CastController::mute_on() {
    env_.routeOutput(QString::fromLatin1(kKavoraAudioDeviceName));
}

// Sets the output that startMirror saved as the default again, so it depends on defaultAudioId_
// from the latest start.
void CastController::mute_off() {
    env_.setDefaultOutput(defaultAudioId_);
}

// The casting screen and its buttons.

// A new casting screen, starting in the running state, for every cast the user starts; the one
// of a running cast stays.
void CastController::createCastViewController() {
    // While a cast runs its screen is kept, because replacing it would lose the state of its
    // buttons.
    if (castViewController_ && isMirroring()) return;
    // Deleted from the event loop rather than at once, so a call still running in the old screen
    // can finish.
    if (castViewController_) castViewController_->deleteLater();
    castViewController_ = new CastViewController(this, screen_.settingsMenuActions());
    // Brings in an icon that came while there was no casting screen. The other setters keep
    // nothing, so their values have to be set again on a new screen.
    if (!signalImage_.isEmpty()) castViewController_->setSignalImage(signalImage_);
}

void CastController::showCastViewController() {
    if (!castViewController_) createCastViewController();
    screen_.showCastingView(castViewController_);
}

void CastController::setCastScreenDeviceName(const QString& name) {
    if (castViewController_) castViewController_->setDeviceName(name);
}

void CastController::setCastScreenSignalImage(const QString& image) {
    // Remembered even when there is no screen to show it on.
    signalImage_ = image;
    if (castViewController_) castViewController_->setSignalImage(image);
}

void CastController::setCastScreenCameraButton(const QString& image, bool enabled) {
    if (castViewController_) castViewController_->setCameraButton(image, enabled);
}

void CastController::setCastScreenFullScreenState(std::int64_t castState) {
    if (castViewController_) castViewController_->setFullScreenState(castState);
}

void CastController::setCastScreenMultiScreen(std::int64_t multiScreen) {
    if (castViewController_) castViewController_->setMultiScreen(multiScreen);
}

void CastController::setCastScreenWaitingRoom(bool waiting) {
    if (castViewController_) castViewController_->setWaitingRoom(waiting);
}

void CastController::showTip(const char* message, const char* button, const char* identifier) {
    screen_.creatWarnWindow(QString::fromLatin1(message), QString::fromLatin1(button),
                            QString::fromLatin1(identifier));
}

void CastController::cast_disConnectOperator() {
    screen_.disconnectSession();
}

void CastController::cast_pauseCastOperator() {
    // In the waiting room the click ends in a tip, and neither the client nor the pause flag is
    // touched.
    if (KavoraGlobal::getIsWaitingRoomState()) {
        showTip("Master_Forbid", "ConfirmButton", "pauseCast_waitingRoom_forbid");
        return;
    }
    pauseResumeCast();
}

void CastController::cast_fullScreenOperator() {
    ModeratorSnapshot snapshot;
    snapshot.castMode = KavoraGlobal::getCastMode();
    snapshot.castState = KavoraGlobal::getCastState();
    // The policy decides from the cast mode and state as they are at the click. Start and Request
    // send the same command; Request shows its tip first.
    const ModeratorDecision decision = ModeratorPolicy::fullScreen(snapshot);
    switch (decision.action) {
        case ModeratorDecision::Action::Tip:
            screen_.creatWarnWindow(decision.tip.text, decision.tip.button,
                                    decision.tip.identifier);
            break;
        case ModeratorDecision::Action::ExitFullScreen:
            stopFullScreenOperator();
            break;
        case ModeratorDecision::Action::Start:
            startFullScreenOperator();
            break;
        case ModeratorDecision::Action::Request:
            screen_.showRequestTip(QString::fromLatin1(kCastInitiativeFullScreen));
            startFullScreenOperator();
            break;
        default:
            break;
    }
}

void CastController::cast_filrEdoreOperator() {
    if (KavoraGlobal::getIsWaitingRoomState()) {
        showTip("Master_Forbid", "ConfirmButton", "filrEdore_waitingRoom_forbid");
        return;
    }
    screen_.filrEdoreButtonClickPack();
}

void CastController::cast_byomBtnClickOperator() {
    screen_.byomBtnClickPack();
}

// The receiver-screen windows.

void CastController::startIfpOperator() {
    // Set before the checks below, so the flag is on even when no receiver is chosen or the
    // rotation is unknown and no window opens.
    screen_.setStartPreviewFlag();
    const DevicePtr device = KavoraGlobal::getChoseDevice();
    if (!device) return;
    const std::optional<bool> portrait =
        HostPreviewWindows::isPortrait(KavoraGlobal::getServerRotation());
    if (!portrait) {
        KVLogInfo("server rotation error!");
        return;
    }
    screen_.previewWindows().open(*portrait, device->mHostIp());
}

void CastController::serverRotationChangedOperatePack(std::int64_t rotation) {
    KVLogInfo("here enter server rotation change:{}", rotation);
    if (!KavoraGlobal::getIsHostPreview()) return;
    const std::optional<bool> portrait = HostPreviewWindows::isPortrait(rotation);
    if (!portrait) {
        KVLogInfo("get server rotation error!");
        return;
    }
    // Closes the window of the opposite orientation: a turn to portrait passes false and drops the
    // landscape one.
    screen_.previewWindows().closeAndDrop(!*portrait);
    // With this object as the timer's context, the pending swap is dropped if the controller is
    // destroyed during the delay. The orientation is captured by value, as the local is gone by
    // then.
    QTimer::singleShot(int(Timings::current().previewSwapDelay), this,
                       [this, p = *portrait] { changeToPreview(p); });
}

// The window of the receiver's rotation opens anew when it is gone, and comes forward when hidden.
void CastController::changeToPreview(bool portrait) {
    HostPreviewWindows& windows = screen_.previewWindows();
    if (!windows.window(portrait)) {
        // Opens by the global rotation, not by the argument, so the global value must already hold
        // the new rotation when the delay ends.
        startIfpOperator();
    } else {
        windows.showIfHidden(portrait);
    }
}

// The main window.

void CastController::bringMainWindowToFront() {
    QWidget* window = KavoraGlobal::getOnlyWindow();
    if (!window) return;
    // show() alone would leave a minimised window minimised.
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void CastController::miniaturizeMainWindow() {
    // An unset function counts as reachable, and the window is then minimised.
    if (env_.canReachMinimizedWindow && !env_.canReachMinimizedWindow()) {
        KVLogInfo("no tray and no task list on this desktop: the casting screen stays shown");
        return;
    }
    if (QWidget* window = KavoraGlobal::getOnlyWindow()) window->showMinimized();
}

}  // namespace kavora
