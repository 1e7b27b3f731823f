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

namespace kavora::test {

// Every call of a stand-in, in order, as "part.call args".
struct CallLog {
    QStringList calls;
    // Matches whole entries, arguments included: count("cast.stop") does not count
    // "cast.stopForPreview", and count("cast.start 1") leaves out "cast.start 2".
    int count(const QString& call) const { return static_cast<int>(calls.count(call)); }
};

struct RecordingCast : CastControl {
    explicit RecordingCast(CallLog& log) : log(log) {}
    void startCastOperator(int kind) override {
        log.calls << QStringLiteral("cast.start %1").arg(kind);
    }
    // Ends up in the log as "cast.start 1", the same entry as a direct startCastOperator(1).
    void castButtonClickOperator() override { startCastOperator(1); }
    void cast_stopCastOperator() override { log.calls << "cast.stop"; }
    void stopCastOperatorForMirrorControl() override { log.calls << "cast.stopForPreview"; }
    // Stays false even after a logged start, so the screen is told that nothing is being mirrored.
    bool isMirroring() const override { return false; }
    bool screenRecordingJudgePack() override { return mayRecord; }
    void startIfpOperator() override { log.calls << "cast.startIfp"; }
    void serverRotationChangedOperatePack(std::int64_t r) override {
        log.calls << QStringLiteral("cast.rotation %1").arg(r);
    }
    // Leaves no entry, like the other empty overrides below, so a test cannot tell from the log
    // that it was called.
    void changeAspectAtCasting() override {}
    void stopForDisconnect() override { log.calls << "cast.stopForDisconnect"; }
    void createCastViewController() override {
        log.calls << "cast.createCastView";
        hasView = true;
    }
    bool hasCastViewController() const override { return hasView; }
    void setCastScreenDeviceName(const QString& name) override { log.calls << "cast.name " + name; }
    void setCastScreenSignalImage(const QString&) override {}
    void setCastScreenCameraButton(const QString&, bool) override {}
    void setCastScreenFullScreenState(std::int64_t s) override { fullScreenState = s; }
    void setCastScreenMultiScreen(std::int64_t) override {}
    CallLog& log;
    // What screenRecordingJudgePack() answers; a test sets it to false to play a refused recording
    // permission.
    bool mayRecord = true;
    bool hasView = false;
    // The last state passed in; -1 means that none has been set yet.
    std::int64_t fullScreenState = -1;
};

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
    // Logged under a different name from the method's: look for "moderator.requestTimedOut".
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
    CallLog& log;
};

struct RecordingFiles : NullFileSharing {
    explicit RecordingFiles(CallLog& log) : log(log) {}
    void startFileServer() override { log.calls << "files.startServer"; }
    void filrEdoreButtonClickPack() override { log.calls << "files.share"; }
    void showReceiveFileWindow(const QString& device, const QString& name,
                               const QString& url) override {
        // The three-argument arg() fills all places in one pass, so a file name or address that
        // itself contains "%3" is logged as it is. Chained arg() calls would replace it.
        log.calls << QStringLiteral("files.offer %1 %2 %3").arg(device, name, url);
    }
    void collectReceiverLog() override { log.calls << "files.receiverLog"; }
    CallLog& log;
};

struct RecordingByom : BYOMManager {
    explicit RecordingByom(CallLog& log) : log(log) {}
    // Kept so that a test can call back into the session as the real manager would.
    void setDelegate(BYOMManagerOperator* d) override { delegate = d; }
    void startBYOM(const QString& ip) override { log.calls << "byom.start " + ip; }
    void stopBYOM() override { log.calls << "byom.stop"; }
    // The flags are logged as 1 or 0. Only the first one affects running, and it can only switch
    // it on: openBYOM(false, true) logs "byom.open 0 1" and leaves running as it was.
    void openBYOM(bool c, bool m) override {
        log.calls << QStringLiteral("byom.open %1 %2").arg(c).arg(m);
        running = c || running;
    }
    // The counterpart of openBYOM(): a true first flag clears running. stopBYOM() and quitBYOM()
    // merely log and do not touch it.
    void closeBYOM(bool c, bool m) override {
        log.calls << QStringLiteral("byom.close %1 %2").arg(c).arg(m);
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

// The device-list side: on the end of the session the window shows the list page again.
struct ListOperator : ConnectSucceedOperator {
    // The count goes up even when no window has been set; the page change needs one.
    void disConnectOperator() override {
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
    // Declared before byom, which takes a reference to it while the members are being initialised.
    CallLog log;
    RecordingByom byom{log};
    RecordingCast* cast = nullptr;
    ListOperator list;
    QMainWindow main;
    QStackedWidget* pages = new QStackedWidget;  // main's
    QWidget* listPage = new QWidget;             // pages'
    std::unique_ptr<ConnectSucceedViewController> screen;
};

}  // namespace kavora::test
