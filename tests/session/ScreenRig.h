#pragma once
// A session screen against the fake receiver on 127.0.0.1, with recording stand-ins for the
// parts built elsewhere and a main window whose content the operator swaps back to a device
// list page when the session ends.
#include <QMainWindow>
#include <QStackedWidget>
#include <QStringList>

#include "byom/BYOMManager.h"
#include "core/Device.h"
#include "fakereceiver/FakeCommandPort.h"
#include "fakereceiver/FakeDirectCastPort.h"
#include "fakereceiver/FakeSessionControlPort.h"
#include "session/ConnectSucceedViewController.h"
#include "session/SessionTestUtil.h"

namespace kavora::test {

// Every call of a stand-in, in order, as "part.call args".
struct CallLog {
    QStringList calls;
    // Compares whole entries, arguments included: after startCastOperator(1), "cast.start 1"
    // counts once and "cast.start" not at all.
    int count(const QString& call) const { return static_cast<int>(calls.count(call)); }
};

struct RecordingCast : CastControl {
    explicit RecordingCast(CallLog& log) : log(log) {}
    void startCastOperator(int kind) override {
        log.calls << QStringLiteral("cast.start %1").arg(kind);
    }
    void cast_stopCastOperator() override { log.calls << "cast.stop"; }
    // The logged name differs from the method's, so a test has to look for "cast.stopForPreview".
    void stopCastOperatorForMirrorControl() override { log.calls << "cast.stopForPreview"; }
    // Answers from mayRecord and leaves no log entry; a test sets the flag to false to play a
    // refusal.
    bool screenRecordingJudgePack() override { return mayRecord; }
    void startIfpOperator() override { log.calls << "cast.startIfp"; }
    void serverRotationChangedOperatePack(std::int64_t r) override {
        log.calls << QStringLiteral("cast.rotation %1").arg(r);
    }
    void stopForDisconnect() override { log.calls << "cast.stopForDisconnect"; }
    void createCastViewController() override {
        log.calls << "cast.createCastView";
        // No view is made, the flag just makes hasCastViewController answer true from now on. None
        // of the stop calls clears it.
        hasView = true;
    }
    bool hasCastViewController() const override { return hasView; }
    void setCastScreenDeviceName(const QString& name) override { log.calls << "cast.name " + name; }
    void setCastScreenFullScreenState(std::int64_t s) override { fullScreenState = s; }
    CallLog& log;
    bool mayRecord = true;
    bool hasView = false;
    // Starts at -1, so a test can tell a reported state of 0 from no report at all.
    std::int64_t fullScreenState = -1;
};

struct RecordingModerator : ModeratorRules {
    explicit RecordingModerator(CallLog& log) : log(log) {}
    void replyCastRequest(std::int64_t v) override {
        log.calls << QStringLiteral("moderator.reply %1").arg(v);
    }
    void inviteCast(const QString& t) override { log.calls << "moderator.invite " + t; }
    void enterWaitingRoomStatePack() override { log.calls << "moderator.enterWaitingRoom"; }
    void exitWaitingRoomStatePack(int n) override {
        log.calls << QStringLiteral("moderator.exitWaitingRoom %1").arg(n);
    }
    void closeInteractionTipWindow() override { log.calls << "moderator.requestTimedOut"; }
    void iniativeCancelRequest(const QString& id) override {
        log.calls << "moderator.cancel " + id;
    }
    CallLog& log;
};

struct RecordingAuthorization : AuthorizationSession {
    explicit RecordingAuthorization(CallLog& log) : log(log) {}
    void v3_StartAuthPack(int kind) override {
        log.calls << QStringLiteral("auth.start %1").arg(kind);
    }
    CallLog& log;
};

struct RecordingFiles : FileSharing {
    explicit RecordingFiles(CallLog& log) : log(log) {}
    void startFileServer() override { log.calls << "files.startServer"; }
    void filrEdoreButtonClickPack() override { log.calls << "files.share"; }
    void showReceiveFileWindow(const QString& device, const QString& name,
                               const QString& url) override {
        // One arg call with three texts fills the places in a single pass. Chained calls would
        // take a "%20" inside the name or the address for another place marker.
        log.calls << QStringLiteral("files.offer %1 %2 %3").arg(device, name, url);
    }
    void collectReceiverLog() override { log.calls << "files.receiverLog"; }
    CallLog& log;
};

struct RecordingByom : BYOMManager {
    explicit RecordingByom(CallLog& log) : log(log) {}
    // Kept without a log entry, so that a test can call back through delegate as the real manager
    // would.
    void setDelegate(BYOMManagerOperator* d) override { delegate = d; }
    void startBYOM(const QString& ip) override { log.calls << "byom.start " + ip; }
    void stopBYOM() override { log.calls << "byom.stop"; }
    void openBYOM(bool c, bool m) override {
        log.calls << QStringLiteral("byom.open %1 %2").arg(c).arg(m);
        // The second flag is just logged. openBYOM(false, true) leaves running as it was, and
        // closeBYOM(false, true) does not stop a running camera; stopBYOM and quitBYOM do not
        // touch the flag either.
        running = c || running;
    }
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
    // The count goes up with or without a window. Changing the current page hides the screen but
    // does not delete it; the fixture still owns it.
    void disConnectOperator() override {
        ++ended;
        if (window) window->setCurrentWidget(listPage);
    }
    QStackedWidget* window = nullptr;
    QWidget* listPage = nullptr;
    int ended = 0;
};

struct ScreenFixture : SessionFixture {
    void SetUp() override {
        SessionFixture::SetUp();
        // Port 0 lets the system pick a free port, so runs side by side do not collide. A failed
        // assertion leaves SetUp, and the test body is then not run.
        for (fake::FakeTcpPort* port :
             std::initializer_list<fake::FakeTcpPort*>{&control, &directCast, &command})
            ASSERT_TRUE(port->listen("127.0.0.1", 0));
        receivers = {&control, &directCast, &command};
        // The port numbers exist only after listen(), so they are published here, before any
        // screen is built.
        NetworkPorts::current().sessionControl = control.port();
        NetworkPorts::current().directCast = directCast.port();
        NetworkPorts::current().command = command.port();
        Timings::current().sessionHeartbeat = 25;
        Timings::current().directCastHeartbeat = 25;
        Timings::current().byomStopDelay = 60;
        Timings::current().interactionTipTimeout = 80;
        KavoraGlobal::createPingQueue();
        // The window takes over pages, and pages takes over listPage, so neither plain pointer is
        // deleted by hand.
        main.setCentralWidget(pages);
        pages->addWidget(listPage);
        KavoraGlobal::setOnlyWindow(&main);
        list.window = pages;
        list.listPage = listPage;
    }
    void TearDown() override {
        // The screen goes while the queues, the log and the window still exist. It is also a child
        // of pages, but a deleted widget leaves its parent, so the window does not delete it
        // again.
        screen.reset();
        KavoraGlobal::releaseQueues();
        SessionFixture::TearDown();
    }

    // The chosen receiver; features as the receiver states them.
    void choose(std::int64_t features, const QString& name = "Room 1") {
        auto device = std::make_shared<Device>();
        device->setMHostIp("127.0.0.1");
        device->setMDevicename(name);
        device->setMServer_features(features);
        KavoraGlobal::setChoseDevice(device);
    }
    // Confirms the connection as the list screen does: content first, start-up, then operator.
    ConnectSucceedViewController& start() {
        SessionServices services;
        services.castControl = [this](ConnectSucceedViewController&) {
            auto made = std::make_unique<RecordingCast>(log);
            // Ownership passes to the caller of the factory. This plain pointer is null until the
            // factory has run, and is valid only while the new owner keeps the object.
            cast = made.get();
            return made;
        };
        services.moderator = [this](ConnectSucceedViewController&) {
            return std::make_unique<RecordingModerator>(log);
        };
        services.authorization = [this](ConnectSucceedViewController&) {
            return std::make_unique<RecordingAuthorization>(log);
        };
        services.fileSharing = [this](ConnectSucceedViewController&) {
            return std::make_unique<RecordingFiles>(log);
        };
        services.byom = &byom;
        services.showAbout = [this] { log.calls << "about"; };
        KavoraGlobal::setIsConnecting(true);
        screen = std::make_unique<ConnectSucceedViewController>(services);
        pages->addWidget(screen.get());
        pages->setCurrentWidget(screen.get());
        screen->viewDidLoad();
        // The operator is set after viewDidLoad, so list.ended cannot count anything signalled
        // during start-up.
        screen->setConnectSucceedDelegate(&list);
        return *screen;
    }

    static constexpr std::int64_t kMasterControl = 1 << 20;

    fake::FakeSessionControlPort control;
    fake::FakeDirectCastPort directCast;
    fake::FakeCommandPort command;
    CallLog log;
    // Needs log declared above it, because members are initialised in the order of their
    // declaration.
    RecordingByom byom{log};
    RecordingCast* cast = nullptr;
    ListOperator list;
    QMainWindow main;
    QStackedWidget* pages = new QStackedWidget;
    QWidget* listPage = new QWidget;
    std::unique_ptr<ConnectSucceedViewController> screen;
};

}  // namespace kavora::test
