#pragma once
// A session screen against the fake receiver on 127.0.0.1, with recording stand-ins for the
// parts built elsewhere and a main window whose content the operator swaps back to a device
// list page when the session ends.
#include <QMainWindow>
#include <QStackedWidget>
#include <QStringList>

#include "byom/BYOMManager.h"
#include "core/Device.h"
#include "rig/FakeReceivers.h"
#include "rig/ProcessState.h"
#include "session/ConnectSucceedViewController.h"
#include "session/NullSessionParts.h"
#include "session/SessionView.h"

namespace kavora::test {

// Every call of a stand-in, in order, as "part.call args".
struct CallLog {
    QStringList calls;
    // Counts whole lines only: "auth.start 1" is found, "auth.start" alone is not.
    int count(const QString& call) const { return static_cast<int>(calls.count(call)); }
};

// Starting and stopping are only logged and leave mirroring as it is, so a test that needs a
// running cast sets that flag itself.
struct RecordingCast : CastControl {
    explicit RecordingCast(CallLog& log) : log(log) {}
    void startCastOperator(int kind) override {
        log.calls << QStringLiteral("cast.start %1").arg(kind);
    }
    // Goes through startCastOperator(), so a click shows in the log as "cast.start 1" and cannot
    // be told from a direct start of kind 1.
    void castButtonClickOperator() override { startCastOperator(1); }
    void cast_stopCastOperator() override { log.calls << "cast.stop"; }
    void stopCastOperatorForMirrorControl() override { log.calls << "cast.stopForPreview"; }
    bool isMirroring() const override { return mirroring; }
    // Answers from mayRecord without logging; set it to false to have the session find recording
    // refused.
    bool screenRecordingJudgePack() override { return mayRecord; }
    void startIfpOperator() override { log.calls << "cast.startIfp"; }
    void serverRotationChangedOperatePack(std::int64_t r) override {
        log.calls << QStringLiteral("cast.rotation %1").arg(r);
    }
    void changeAspectAtCasting() override {}
    void stopForDisconnect() override { log.calls << "cast.stopForDisconnect"; }
    // Creating and showing both make hasView true, and no call here makes it false again.
    void createCastViewController() override {
        log.calls << "cast.createCastView";
        hasView = true;
    }
    bool hasCastViewController() const override { return hasView; }
    void showCastViewController() override {
        log.calls << "cast.showCastView";
        hasView = true;
    }
    void setCastScreenWaitingRoom(bool w) override {
        log.calls << QStringLiteral("cast.waitingRoom %1").arg(w);
    }
    void setCastScreenDeviceName(const QString& name) override { log.calls << "cast.name " + name; }
    void setCastScreenSignalImage(const QString&) override {}
    void setCastScreenCameraButton(const QString&, bool) override {}
    // Kept as a value and not logged; -1 means that no state has been set yet.
    void setCastScreenFullScreenState(std::int64_t s) override { fullScreenState = s; }
    void setCastScreenMultiScreen(std::int64_t) override {}
    CallLog& log;
    bool mayRecord = true;
    bool mirroring = false;
    bool hasView = false;
    std::int64_t fullScreenState = -1;
};

// Logs the calls overridden here; the remaining moderator rules behave as in NullModeratorRules.
struct RecordingModerator : NullModeratorRules {
    explicit RecordingModerator(CallLog& log) : log(log) {}
    void replyCastRequest(std::int64_t v) override {
        log.calls << QStringLiteral("moderator.reply %1").arg(v);
    }
    void inviteCast(const QString& t) override { log.calls << "moderator.invite " + t; }
    void enterWaitingRoomStatePack() override { log.calls << "moderator.enterWaitingRoom"; }
    void exitWaitingRoomStatePack(int n) override {
        log.calls << QStringLiteral("moderator.exitWaitingRoom %1").arg(n);
    }
    // Logged under a name of its own: look for "moderator.requestTimedOut", not for the method's
    // name.
    void closeInteractionTipWindow() override { log.calls << "moderator.requestTimedOut"; }
    void iniativeCancelRequest(const QString& id) override {
        log.calls << "moderator.cancel " + id;
    }
    CallLog& log;
};

struct RecordingAuthorization : NullAuthorizationSession {
    explicit RecordingAuthorization(CallLog& log) : log(log) {}
    void v3_StartAuthPack(int kind) override {
        log.calls << QStringLiteral("auth.start %1").arg(kind);
    }
    void v3_StopAuthPack(int kind) override {
        log.calls << QStringLiteral("auth.stop %1").arg(kind);
    }
    CallLog& log;
};

struct RecordingFiles : NullFileSharing {
    explicit RecordingFiles(CallLog& log) : log(log) {}
    void startFileServer() override { log.calls << "files.startServer"; }
    void shareFileItemsPack() override { log.calls << "files.share"; }
    // Fixed, so the session sees no open picker, even after "files.share" was logged.
    bool isFilePickerVisible() const override { return false; }
    void showReceiveFileWindow(const QString& device, const QString& name,
                               const QString& url) override {
        log.calls << QStringLiteral("files.offer %1 %2 %3").arg(device, name, url);
    }
    void collectReceiverLog() override { log.calls << "files.receiverLog"; }
    CallLog& log;
};

// Stands in for the camera and audio bridge and models one piece of state, whether the camera
// runs. Frames and audio data are dropped without a log line, which keeps the log free of media
// traffic.
struct RecordingByom : BYOMManager {
    explicit RecordingByom(CallLog& log) : log(log) {}
    // Kept so that a test can call the session back through it, as a real bridge would.
    void setDelegate(BYOMManagerOperator* d) override { delegate = d; }
    void startBYOM(const QString& ip) override { log.calls << "byom.start " + ip; }
    void stopBYOM() override { log.calls << "byom.stop"; }
    void openBYOM(bool c, bool m) override {
        log.calls << QStringLiteral("byom.open %1 %2").arg(c).arg(m);
        // Only the first flag touches the camera state, and opening never clears it:
        // openBYOM(false, true) logs "byom.open 0 1" and leaves a running camera running.
        running = c || running;
    }
    void closeBYOM(bool c, bool m) override {
        log.calls << QStringLiteral("byom.close %1 %2").arg(c).arg(m);
        // closeBYOM(false, true) likewise leaves the camera running; it stops only when the first
        // flag is set. stopBYOM() and quitBYOM() do not change the flag either.
        if (c) running = false;
    }
    void quitBYOM() override { log.calls << "byom.quit"; }
    bool isBYOMCameraRuning() const override { return running; }
    void setupCam() override { log.calls << "byom.setupCam"; }
    void teardownCam() override { log.calls << "byom.teardownCam"; }
    void decodeCameraFrame(const std::uint8_t*, std::uint32_t, std::int8_t,
                           const QString&) override {}
    void resetResampleValue() override {}
    void sendAudioData(const QByteArray&) override {}
    CallLog& log;
    BYOMManagerOperator* delegate = nullptr;
    bool running = false;
};

// The session's screen as a record: what it was asked to show, with the tip window's and the
// request window's identifiers kept as the real windows keep them.
struct RecordingSessionView : SessionView {
    explicit RecordingSessionView(CallLog& log) : log(log) {}
    void showReceiverName(const QString& name) override { log.calls << "view.name " + name; }
    void showPreviewChoice(bool preview) override {
        log.calls << QStringLiteral("view.preview %1").arg(preview);
    }
    // Not logged; read signalImage for the latest value.
    void setSignalImage(const QString& image) override { signalImage = image; }
    void setCameraButtons(const QString& image, bool enabled) override {
        log.calls << QStringLiteral("view.camera %1 %2").arg(image).arg(enabled);
    }
    bool isCameraButtonEnabled() const override { return false; }
    void showSessionView() override { log.calls << "view.session"; }
    void showCastingView(QWidget*) override { log.calls << "view.casting"; }
    void bringWindowToFront() override { log.calls << "view.front"; }
    void releaseWindowMouse() override { log.calls << "view.releaseMouse"; }
    // The log holds only the identifier, so a test checks the wording through tipText and
    // tipButton. A second tip overwrites the first without a close in between.
    void showTip(const QString& text, const QString& button, const QString& id) override {
        log.calls << "view.tip " + id;
        tipText = text;
        tipButton = button;
        tipId = id;
        tipVisible = true;
    }
    bool isTipWindowVisible() const override { return tipVisible; }
    void closeTipWindow() override {
        log.calls << "view.closeTip";
        // The identifier and texts stay after closing, so tipIdentifier() still names the last
        // tip; check tipVisible to learn whether it is open.
        tipVisible = false;
    }
    void closePermissionWindow() override { log.calls << "view.closePermission"; }
    QString tipIdentifier() const override { return tipId; }
    void showRequestWindow(const QString& text, const QString& id) override {
        log.calls << "view.request " + id;
        requestText = text;
        requestId = id;
        requestVisible = true;
    }
    void closeRequestWindow() override {
        // Logged only when a request was open, so the line proves that a window really closed. For
        // the tip window, by contrast, each close is logged.
        if (requestVisible) log.calls << "view.closeRequest";
        requestVisible = false;
    }
    QString requestWindowIdentifier() const override { return requestId; }
    void restoreRequestWindowTitles() override { log.calls << "view.restoreRequestTitles"; }
    void closeSettingsMenu() override { log.calls << "view.closeMenu"; }
    SettingsMenu::Actions settingsMenuActions() override {
        // The actions capture this view, so they must not be called after it is gone. The fourth
        // is left empty.
        return {[this] { log.calls << "view.about"; },
                [this] { log.calls << "view.name"; },
                [this] { log.calls << "view.log"; },
                {}};
    }

    CallLog& log;
    QString tipText, tipButton, tipId, requestText, requestId, signalImage;
    bool tipVisible = false, requestVisible = false;
};

// The device-list side: on the end of the session the window shows the list page again.
struct ListOperator : ConnectSucceedOperator {
    void disConnectOperator() override {
        // Counted even without a window, so a test can check that the session ended exactly once.
        ++ended;
        if (window) window->setCurrentWidget(listPage);
    }
    QStackedWidget* window = nullptr;
    QWidget* listPage = nullptr;
    int ended = 0;
};

// The session screen of a confirmed connection with the receiver on 127.0.0.1, its
// channels' heartbeats every 25 ms.
class SessionScreenRig : private FreshProcessState {
public:
    // The private base is built before the members and destroyed after them: the global tables are
    // reset before the receiver writes its ports there, and reset again once the ports are gone.
    SessionScreenRig();
    ~SessionScreenRig();
    SessionScreenRig(const SessionScreenRig&) = delete;
    SessionScreenRig& operator=(const SessionScreenRig&) = delete;

    // The chosen receiver; features as the receiver states them.
    void choose(std::int64_t features, const QString& name = QStringLiteral("Room 1"));
    // Confirms the connection as the list screen does: content first, start-up, then operator.
    ConnectSucceedViewController& start();

    // Bit 20 of the feature word, 1048576, to be passed to choose() alone or combined with other
    // bits.
    static constexpr std::int64_t kMasterControl = 1 << 20;

    ReceiverPorts receiver{QStringLiteral("127.0.0.1")};
    // Declared before byom, which takes a reference to it, and before screen, whose parts write to
    // it.
    CallLog log;
    RecordingByom byom{log};
    BYOMManager* bridge = nullptr;  // set before start(): the bridge in place of byom
    bool realFileSharing = false;   // set before start(): the session's own file sharing
    // Set before start(): how the user is asked about a cast the receiver starts by itself
    // (none: the shared question window).
    std::function<void(const QString&, std::function<void(bool)>)> askReceiverCast;
    // Borrowed from the session; do not use it after screen is reset.
    RecordingCast* cast = nullptr;
    ListOperator list;
    QMainWindow main;
    QStackedWidget* pages = new QStackedWidget;  // main's
    QWidget* listPage = new QWidget;             // pages'
    // Also a child widget of pages once started. The rig's destructor resets it first, and a
    // deleted widget leaves its parent, so it is not deleted twice.
    std::unique_ptr<ConnectSucceedViewController> screen;
};

}  // namespace kavora::test
