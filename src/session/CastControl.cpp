/*
 * Runs one cast at a time and keeps the sound output, the display and the session screen in step
 * with it. A start makes a new client, whose status callback then finishes a recast, begins
 * another attempt or ends the cast. Stopping has two depths: stopClient ends the client and its
 * side effects, commonStop ends the recast as well. The recasting flag in KavoraGlobal and the
 * attempt count carry a recast from one client to the next, so the flag must be on before
 * startMirror runs.
 */
#include "session/CastControl.h"

#include <QJsonDocument>
#include <QWidget>

#include "core/AppNotifications.h"
#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "mirroring/AudioOutputSwitcher.h"
#include "platform/DisplaySleepInhibitor.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "session/CastSessionScreen.h"
#include "widgets/GetPermissionWindowController.h"
#include "widgets/MasterControlWarnWindowController.h"
#include "widgets/PermissionUtils.h"

namespace kavora {
namespace {

// One count for the whole application, not one per session screen.
int& recastAttempts() {
    static int count = 0;
    return count;
}

}  // namespace

int CastControl::recastAttemptCount() {
    return recastAttempts();
}

void CastControl::setRecastAttemptCount(int count) {
    recastAttempts() = count;
}

// Binds client, sound, display and permission to the real system. The class reaches these only
// through the functions here, so another Environment can replace them.
CastControl::Environment CastControl::Environment::standard() {
    Environment env;
    env.makeClient = [](DevicePtr device) { return makeRTSPClient(std::move(device)); };
    env.keepDisplayAwake = [](QString* error) -> std::shared_ptr<void> {
        return DisplaySleepInhibitor::begin(QStringLiteral("Kavora"),
                                            QStringLiteral("Ostrel is casting"), error);
    };
    env.defaultOutput = [] { return audio_get_default_output(); };
    env.routeOutput = [](const QString& name) { audio_route_output(name); };
    env.setDefaultOutput = [](const QString& name) { audio_set_default_output(name); };
    env.canRecordScreen = [] { return PermissionUtils::canRecordScreen(); };
    env.showCaptureScreenPermission = [] {
        GetPermissionWindowController::sharedGetPermissionWindow()->showCaptureScreenPermission();
    };
    return env;
}

CastControl::CastControl(CastSessionScreen& screen, Environment env)
    : screen_(screen), env_(std::move(env)) {
    isRsFirstTime_ =
        UserDefaults::standard().integerForKey(QString::fromLatin1(kRsAskFirstTime)) == 1;
    interactionTipWindowTimer_.setSingleShot(true);
    connect(&interactionTipWindowTimer_, &QTimer::timeout, this,
            [this] { screen_.closeInteractionTipWindow(); });
    NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kChangeAspectAtCasting), this,
        [this](const Notification&) { sendScreenChange(); });
}

// The flag goes off first: a status callback still held by a client then returns before it touches
// this object.
CastControl::~CastControl() {
    *alive_ = false;
    NotificationCenter::defaultCenter().removeObserver(this);
    ReconnectingWindowController* window = ReconnectingWindowController::sharedReconnectingWindow();
    // The reconnecting window is shared, so the delegate is cleared only while it is this object;
    // a cast that has since taken the window over keeps it.
    if (window->reconnectingWindowDelegate() == this)
        window->setReconnectingWindowDelegate(nullptr);
    retireClient();
}

bool CastControl::isMirroring() const {
    return mRtspClient_ && mRtspClient_->isBusy();
}

// A client may be the one calling us: it goes once the current call has returned.
void CastControl::retireClient() {
    if (!mRtspClient_) return;
    // The move empties mRtspClient_ at once, so isMirroring is false from here on, while the
    // queued block keeps the client alive until it has run.
    std::shared_ptr<RTSPClient> old(std::move(mRtspClient_));
    MainQueue::async([old] {});
}

void CastControl::castButtonClickOperator() {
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

void CastControl::startCastOperator(std::int64_t) {
    if (isMirroring()) {
        KVLogInfo("a cast runs already: nothing to start");
        return;
    }
    KVLogInfo("user click btn to start mirror------");
    startMirror(KavoraGlobal::getChoseDevice());
}

void CastControl::startMirror(DevicePtr device) {
    if (!device) {
        KVLogError("no receiver to cast to");
        return;
    }
    // A recast arrives with the flag already on from recastPack; it then keeps its attempt count
    // and leaves the main window as recastPack put it.
    const bool recasting = KavoraGlobal::getIsRecasting();
    if (!recasting) setRecastAttemptCount(0);  // a fresh start counts from 1 again
    retireClient();
    mRtspClient_ = env_.makeClient(device);
    // Gives each client its own number. A late status from client 4 finds clientGeneration_ at 5
    // and is dropped, so it cannot set off a recast of the newer cast.
    const std::uint64_t generation = ++clientGeneration_;
    // Set before startMrror, so that a status reported during the start is not missed. The
    // callback tests its share of alive_ first, because clientGeneration_ may be read only while
    // this object exists.
    mRtspClient_->setMonitorCallback([this, generation, alive = alive_](std::int32_t status) {
        if (!*alive || generation != clientGeneration_) return;  // not the current client
        onMonitorStatus(status);
    });
    keepScreenOn();
    mRtspClient_->startMrror();
    // A default still on the virtual output (a cast that never ended) is not worth keeping:
    // restoring then falls back to the output that the routing saved.
    const QString current = env_.defaultOutput();
    defaultAudioId_ = current == QLatin1String(kKavoraAudioDeviceName) ? QString() : current;
    // Routing must follow the read of the default. The other way round the virtual output would be
    // read, and an empty name kept in place of the user's own output.
    mute_on();
    KavoraGlobal::setDefaultAudioId(defaultAudioId_);
    if (!recasting) miniaturizeMainWindow();
    isCast_ = true;
    KavoraGlobal::setIsCasting(true);
    screen_.showCastingView();
    KVLogInfo("<startMirror> change view");
    screen_.updateWaitingRoomRelateUI(false);
    screen_.exitWaitingRoomStatePack(1);
}

// Gives back sound, display and casting flag but leaves the recast's count, flag and window alone,
// which is what lets recastOperator call it between two attempts.
void CastControl::stopClient() {
    isCast_ = false;
    if (mRtspClient_) mRtspClient_->stopMirror();
    retireClient();
    mute_off();
    stopWakeTimer();
    KavoraGlobal::setIsCasting(false);
}

void CastControl::commonStop() {
    stopClient();
    endRecast();  // a stopped cast has nothing left to retry
}

// Window, count and flag end together. A recasting flag left on would make the next start by the
// user pass for a recast.
void CastControl::endRecast() {
    ReconnectingWindowController::sharedReconnectingWindow()->close();
    setRecastAttemptCount(0);
    KavoraGlobal::setIsRecasting(false);
}

// The receiver's preview request brings the window forward before it clears the pause flag;
// the casting screen's Stop the other way round.
void CastControl::stopFromCastingScreen(bool windowFirst) {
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
    // Runs with or without a cast, so a stop also leaves the waiting room when nothing is being
    // mirrored. It passes 0 where startMirror passes 1.
    if (KavoraGlobal::getIsWaitingRoomState()) screen_.exitWaitingRoomStatePack(0);
}

void CastControl::stopCastOperatorForMirrorControl() {
    stopFromCastingScreen(true);
}

void CastControl::cast_stopCastOperator() {
    stopFromCastingScreen(false);
}

void CastControl::stopForDisconnect() {
    interactionTipWindowTimer_.stop();
    // Wider than isMirroring: a client that is held but not busy, or a cast flag still on, gets
    // the full stop too. With neither, the sound output is not touched and only the recast ends.
    if (mRtspClient_ || isCast_) {
        commonStop();
        KavoraGlobal::setIsPauseCast(false);
    } else {
        endRecast();
    }
}

void CastControl::onMonitorStatus(std::int32_t status) {
    switch (status) {
        case MIRROR_SOCKET_CONNECT_SUCCESS:
            KVLogInfo("enter MIRROR_SOCKET_CONNECT_SUCCESS call back--");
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
            KVLogInfo("enter MIRROR_SOCKET_CLOSE_BY_SERVEREXIT call back--");
            break;
        case MIRROR_SOCKET_CONNECT_FAILED: {
            // A failure counts only while KavoraGlobal reports connecting; otherwise client, view
            // and flags stay as they are.
            if (!KavoraGlobal::getIsConnecting()) break;
            commonStop();  // a refused connection during a recast ends the recast too
            screen_.showSessionView();
            KVLogInfo("<MIRROR_SOCKET_CONNECT_FAILED> change view");
            screen_.setIsInviteCast(false);
            QWidget* window = KavoraGlobal::getOnlyWindow();
            if (window && (!window->isVisible() || window->isMinimized())) bringMainWindowToFront();
            KavoraGlobal::setIsPauseCast(false);
            break;
        }
        default:
            break;
    }
}

// A first connection comes here too. The count returns to 0, so a later drop begins again at
// attempt 1. During a recast startMirror did not minimize the window, so it is done here.
void CastControl::recastSuccessPack() {
    endRecast();
    miniaturizeMainWindow();
}

void CastControl::recastPack() {
    bringMainWindowToFront();
    // Must be on before recastOperator, because startMirror reads it. With the flag off, every
    // attempt would zero the count and the limit would not be reached.
    KavoraGlobal::setIsRecasting(true);
    recastOperator();
}

void CastControl::recastOperator() {
    // The count before the increment decides. With a limit of 3, for example, counts 0, 1 and 2
    // give attempts 1, 2 and 3, and count 3 cancels.
    const int attempt = recastAttemptCount();
    setRecastAttemptCount(attempt + 1);
    if (attempt >= kMaxRecastAttempts) {
        recastCancelPack();
        return;
    }
    creatReconnectingWindow(attempt + 1);
    // commonStop would zero the count and clear the recasting flag here. stopClient also restores
    // the sound output before startMirror reads the default again; without that the read would
    // find the virtual output.
    stopClient();
    startMirror(KavoraGlobal::getChoseDevice());
}

void CastControl::creatReconnectingWindow(int attempt) {
    ReconnectingWindowController* window = ReconnectingWindowController::sharedReconnectingWindow();
    window->showAttempt(attempt, kMaxRecastAttempts);
    window->setReconnectingWindowDelegate(this);
}

void CastControl::recastCancelPack() {
    commonStop();
    screen_.showSessionView();
    KVLogInfo("<recastCancelPack> change view");
}

void CastControl::reconnecting_cancelButtonClick() {
    recastCancelPack();
}

void CastControl::pauseResumeCast() {
    if (!mRtspClient_) return;
    // Toggles from the client's own mark. Without a running cast the result is false, so the call
    // can then resume but not pause.
    const bool pause = isMirroring() && !mRtspClient_->getPauseMark();
    mRtspClient_->setMirrorPause(pause);
    KavoraGlobal::setIsPauseCast(pause);
}

void CastControl::sendScreenChange() {
    if (mRtspClient_) mRtspClient_->sendScreenChange();
}

void CastControl::startFullScreenOperator() {
    const QJsonObject command{{QStringLiteral("requestCast"), 8}};
    KVLogInfo("send to server:<{}>", QJsonDocument(command).toJson(QJsonDocument::Compact));
    screen_.sendSessionCommand(command);
}

void CastControl::stopFullScreenOperator() {
    const QJsonObject command{{QStringLiteral("exitFullscreen"), QStringLiteral("N")}};
    KVLogInfo("send to server:<{}>", QJsonDocument(command).toJson(QJsonDocument::Compact));
    screen_.sendSessionCommand(command);
}

bool CastControl::screenRecordingJudgePack() {
    if (env_.canRecordScreen()) return true;
    // No system prompt stands in front on this desktop, so the permission window shows also
    // the first time; the first-time mark is kept as it was.
    if (isRsFirstTime_) {
        UserDefaults::standard().setInteger(QString::fromLatin1(kRsAskFirstTime), 0);
        isRsFirstTime_ = false;
    }
    env_.showCaptureScreenPermission();
    return false;
}

void CastControl::keepScreenOn() {
    QString error;
    assertion_ = env_.keepDisplayAwake ? env_.keepDisplayAwake(&error) : nullptr;
    if (!assertion_) KVLogInfo("fail to keep screen from lock: {}", error);
}

void CastControl::stopWakeTimer() {
    assertion_.reset();  // released once: the token goes with its last holder
}

void CastControl::mute_on() {
    env_.routeOutput(QString::fromLatin1(kKavoraAudioDeviceName));
}

void CastControl::mute_off() {
    env_.setDefaultOutput(defaultAudioId_);
}

void CastControl::showTip(const char* message, const char* button, const char* identifier) {
    screen_.closeRequestWindow();
    MasterControlWarnWindowController::sharedInteractionTipWindow()->creatWarnWindow(
        localizedString(QString::fromLatin1(message)), localizedString(QString::fromLatin1(button)),
        QString::fromLatin1(identifier));
}

void CastControl::cast_disConnectOperator() {
    screen_.disconnectSession();
}

void CastControl::cast_pauseCastOperator() {
    if (KavoraGlobal::getIsWaitingRoomState()) {
        showTip("Master_Forbid", "ConfirmButton", "pauseCast_waitingRoom_forbid");
        return;
    }
    pauseResumeCast();
}

void CastControl::cast_fullScreenOperator() {
    const std::int64_t mode = KavoraGlobal::getCastMode();
    const std::int64_t state = KavoraGlobal::getCastState();
    // Mode 0 refuses with a tip, 1 and 4 send the command directly, and 2 shows a tip before a
    // request. Other modes do nothing, nor do states other than 1 and 2 in the modes that send.
    if (mode == 0) {
        showTip("Master_Forbid", "ConfirmButton", "fullScreen_forbid");
    } else if (mode == 1 || mode == 4) {
        if (state == 2) stopFullScreenOperator();
        if (state == 1) startFullScreenOperator();
    } else if (mode == 2) {
        if (state == 2) {
            stopFullScreenOperator();
        } else if (state == 1) {
            showTip("Master_Request", "CancelButton", kCastInitiativeFullScreen);
            startFullScreenOperator();
            interactionTipWindowTimer_.start(int(Timings::current().fullScreenTipClose));
        }
    }
}

void CastControl::cast_filrEdoreOperator() {
    if (KavoraGlobal::getIsWaitingRoomState()) {
        showTip("Master_Forbid", "ConfirmButton", "filrEdore_waitingRoom_forbid");
        return;
    }
    screen_.filrEdoreButtonClickPack();
}

void CastControl::cast_byomBtnClickOperator() {
    screen_.byomBtnClickPack();
}

void CastControl::bringMainWindowToFront() {
    QWidget* window = KavoraGlobal::getOnlyWindow();
    if (!window) return;
    // show alone leaves a minimized window minimized; showNormal is kept to that case because it
    // would also undo a maximized window.
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void CastControl::miniaturizeMainWindow() {
    if (QWidget* window = KavoraGlobal::getOnlyWindow()) window->showMinimized();
}

}  // namespace kavora
