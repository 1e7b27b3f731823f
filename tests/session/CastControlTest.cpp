// Cast control of the session screen with a fake mirroring client: starting and stopping, the
// status codes, the five recasts with their window, the sound routing, the display inhibitor,
// pause, full screen and the screen-capture gate.
#include <gtest/gtest.h>

#include <QWidget>

#include "core/AppNotifications.h"
#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "session/CastControl.h"
#include "session/CastFakes.h"
#include "session/ReconnectingWindowController.h"
#include "support/TestUtil.h"
#include "widgets/FlatButton.h"
#include "widgets/MasterControlWarnWindowController.h"
#include "widgets/PlainTextLabel.h"

using namespace kavora;

namespace {

// Builds one CastControl over fakes and checks what a cast does to its surroundings. Input comes
// through the control's operator methods or through a status passed to client()->report(); the
// results are read from the client log, outputLog, screen.calls, the inhibitor counters and the
// KavoraGlobal flags. Flags, timings and the recast count are process-wide, so SetUp puts them
// back before it builds the control. A recast or a stop replaces or drops the client, so client()
// has to be asked again after each report.
class CastControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        KavoraGlobal::resetForTesting();
        Timings::reset();
        CastControl::setRecastAttemptCount(0);
        auto device = std::make_shared<Device>();
        device->setMHostIp("127.0.0.1");
        device->setMDevicename("Meeting room");
        KavoraGlobal::setChoseDevice(device);
        // A failed connection ends the cast only while this flag is set;
        // AFailureOutsideASessionAndServerExitChangeNothing clears it to show the other side.
        KavoraGlobal::setIsConnecting(true);
        window.resize(400, 300);
        window.show();
        // Starting a cast minimizes the registered window and a recast or a stop brings it back,
        // so the tests need a real, shown window here.
        KavoraGlobal::setOnlyWindow(&window);
        control = std::make_unique<CastControl>(screen, env());
    }
    void TearDown() override {
        // The control goes first, while the window, the screen and the fields its lambdas write to
        // still exist.
        control.reset();
        // This window is one shared instance; left open, it would still be visible when the next
        // test checks it.
        ReconnectingWindowController::sharedReconnectingWindow()->close();
        test::spin(10);  // retired clients go
        KavoraGlobal::resetForTesting();
    }

    // The lambdas capture the fixture, so the environment must not be used after it. Both output
    // setters change the same field that defaultOutput reads, so the control sees its own earlier
    // routing, as it would on a real system.
    CastControl::Environment env() {
        CastControl::Environment e;
        e.makeClient = [this](DevicePtr) {
            // Counting before construction makes the first client #1, so log->created is both the
            // total and the number of the newest client.
            ++log->created;
            auto client = std::make_unique<test::FakeRTSPClient>(log, log->created);
            return client;
        };
        // The inhibitor is a token whose deleter does the counting: inhibitorsReleased rises when
        // the last owner lets go. Equal counters therefore mean that no start has left the display
        // held awake.
        e.keepDisplayAwake = [this](QString*) -> std::shared_ptr<void> {
            ++inhibitorsTaken;
            return std::shared_ptr<void>(new int(0), [this](void* p) {
                ++inhibitorsReleased;
                delete static_cast<int*>(p);
            });
        };
        e.defaultOutput = [this] { return output; };
        // Routing and restoring have the same effect on the field but different prefixes in the
        // log, which lets a test check their order.
        e.routeOutput = [this](const QString& name) {
            outputLog << "route " + name;
            output = name;
        };
        e.setDefaultOutput = [this](const QString& name) {
            outputLog << "set " + name;
            output = name;
        };
        // Read at the time of the call, so a test can change canRecord after the control is built.
        e.canRecordScreen = [this] { return canRecord; };
        e.showCaptureScreenPermission = [this] { ++permissionWindows; };
        return e;
    }
    // The cast holds because makeClient above creates nothing but FakeRTSPClient. The result is
    // null when no cast is running.
    test::FakeRTSPClient* client() const {
        return static_cast<test::FakeRTSPClient*>(control->mRtspClient());
    }
    static ReconnectingWindowController* reconnecting() {
        return ReconnectingWindowController::sharedReconnectingWindow();
    }

    QWidget window;
    test::FakeCastScreen screen;
    // Shared with each client, so that one destroyed after the control can still write its last
    // entry.
    std::shared_ptr<test::ClientLog> log = std::make_shared<test::ClientLog>();
    std::unique_ptr<CastControl> control;
    // This and the fields below are declared after the control and so are destroyed before it; the
    // reset in TearDown keeps a late release from reaching them.
    QString output = "speakers";
    QStringList outputLog;
    int inhibitorsTaken = 0, inhibitorsReleased = 0, permissionWindows = 0;
    bool canRecord = true;
};

}  // namespace

TEST_F(CastControlTest, ACastStartsAndTheCastButtonStopsIt) {
    control->castButtonClickOperator();
    ASSERT_TRUE(client());
    EXPECT_EQ(log->calls, QStringList{"#1 startMrror"});
    EXPECT_EQ(outputLog, QStringList{"route KavoraAudio"});
    // The old output has to be saved before the sound is routed; read afterwards, it would be
    // KavoraAudio and the stop could not bring the speakers back.
    EXPECT_EQ(KavoraGlobal::getDefaultAudioId(), "speakers");
    EXPECT_EQ(inhibitorsTaken, 1);
    EXPECT_TRUE(control->isMirroring());
    EXPECT_TRUE(KavoraGlobal::getIsCasting());
    EXPECT_TRUE(window.isMinimized());
    // Comparing the whole list fixes the order of the calls and fails on an extra one.
    EXPECT_EQ(screen.calls, (QStringList{"showCastingView", "updateWaitingRoomRelateUI 0",
                                         "exitWaitingRoomStatePack 1"}));

    screen.calls.clear();
    control->castButtonClickOperator();
    EXPECT_FALSE(control->isMirroring());
    EXPECT_EQ(control->mRtspClient(), nullptr);
    // The control lets go of its pointer at once, but the object is destroyed on a later turn of
    // the event loop, so the loop must run before the log is read.
    test::spin(10);
    EXPECT_EQ(log->calls, (QStringList{"#1 startMrror", "#1 stopMirror", "#1 destroyed"}));
    EXPECT_EQ(outputLog, (QStringList{"route KavoraAudio", "set speakers"}));
    EXPECT_EQ(output, "speakers");
    EXPECT_EQ(inhibitorsReleased, 1);
    EXPECT_FALSE(KavoraGlobal::getIsCasting());
    EXPECT_EQ(screen.calls, (QStringList{"setIsInviteCast 0", "showSessionView"}));
}

// A second start leaves client #1 in place, while the button acts on the current state: its first
// click stops the cast and its second creates client #2.
TEST_F(CastControlTest, StartingIsIdempotentOnlyTheButtonToggles) {
    control->startCastOperator(1);
    control->startCastOperator(1);  // an approval after an invitation, say
    EXPECT_EQ(log->created, 1);
    EXPECT_TRUE(control->isMirroring());
    control->castButtonClickOperator();
    EXPECT_FALSE(control->isMirroring());
    control->castButtonClickOperator();
    EXPECT_EQ(log->created, 2);
    EXPECT_TRUE(control->isMirroring());
}

TEST_F(CastControlTest, FiveRecastsThenTheSixthFailureEndsTheCast) {
    control->castButtonClickOperator();
    // The cast is connected once, before the failures. No success is reported inside the loop,
    // because that would set the count back to 0 and the sixth failure would never be reached.
    client()->report(MIRROR_SOCKET_CONNECT_SUCCESS);
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        // Taken before the report, which replaces the client: attempt 1 turns #1 into #2 and
        // attempt 5 turns #5 into #6.
        const int before = client()->number();
        // Odd attempts use the heartbeat status and even ones the plain timeout, which shows that
        // both feed the same count.
        client()->report(attempt % 2 ? MIRROR_SOCKET_CLOSE_BY_HEARTBEAT_TIMEOUT
                                     : MIRROR_SOCKET_CLOSE_BY_TIMEOUT);
        ASSERT_TRUE(client());
        EXPECT_EQ(client()->number(), before + 1);  // a new client for each attempt
        EXPECT_TRUE(reconnecting()->isVisible());
        EXPECT_EQ(reconnecting()->reconnecting_tipContext()->text(),
                  localizedFormat("Reconnect_tipContext", {QString::number(attempt), "5"}));
        EXPECT_EQ(reconnecting()->reconnecting_cancelButton()->identifier(),
                  QStringLiteral("%1_reconnect").arg(attempt));
        EXPECT_EQ(reconnecting()->reconnecting_cancelButton()->title(),
                  localizedString("CancelButton"));
        EXPECT_TRUE(KavoraGlobal::getIsRecasting());
        EXPECT_FALSE(window.isMinimized());  // brought back for the window; not minimized again
        // Each recast restores the speakers and routes again within the report, so the virtual
        // output is the default once more.
        EXPECT_EQ(output, "KavoraAudio");
    }
    // The loop compares with localizedFormat itself; this fixes the finished wording with both
    // numbers filled in.
    EXPECT_EQ(reconnecting()->reconnecting_tipContext()->text(),
              "The cast was interrupted. Reconnecting (attempt 5 of 5)...");
    screen.calls.clear();
    client()->report(MIRROR_SOCKET_CLOSE_BY_TIMEOUT);
    EXPECT_EQ(control->mRtspClient(), nullptr);
    EXPECT_FALSE(reconnecting()->isVisible());
    EXPECT_FALSE(KavoraGlobal::getIsRecasting());
    EXPECT_FALSE(KavoraGlobal::getIsCasting());
    EXPECT_EQ(CastControl::recastAttemptCount(), 0);
    // Giving up shows the session view but, unlike the button's stop, does not touch the
    // invitation mark.
    EXPECT_EQ(screen.calls, QStringList{"showSessionView"});
    EXPECT_EQ(output, "speakers");
    // One start and five recasts make 1 + 5 = 6 clients, each with its own inhibitor.
    EXPECT_EQ(log->created, 6);
    EXPECT_EQ(inhibitorsTaken, 6);
    EXPECT_EQ(inhibitorsReleased, 6);  // each released once

    // The next cast counts from 1 again.
    control->castButtonClickOperator();
    client()->report(MIRROR_SOCKET_CLOSE_BY_HEARTBEAT_TIMEOUT);
    EXPECT_EQ(reconnecting()->reconnecting_cancelButton()->identifier(), "1_reconnect");
}

TEST_F(CastControlTest, AFreshStartCountsFromOneEvenAfterAnUnfinishedRecast) {
    control->castButtonClickOperator();
    client()->report(MIRROR_SOCKET_CLOSE_BY_TIMEOUT);
    client()->report(MIRROR_SOCKET_CLOSE_BY_TIMEOUT);
    EXPECT_EQ(CastControl::recastAttemptCount(), 2);
    // During a retry the control still counts as casting, so this click is a stop. The click after
    // it is a new start, and its first failure is attempt 1, not 3.
    control->castButtonClickOperator();  // the user stops while it retries
    EXPECT_FALSE(reconnecting()->isVisible());
    EXPECT_FALSE(KavoraGlobal::getIsRecasting());
    control->castButtonClickOperator();
    client()->report(MIRROR_SOCKET_CLOSE_BY_TIMEOUT);
    EXPECT_EQ(reconnecting()->reconnecting_cancelButton()->identifier(), "1_reconnect");
}

TEST_F(CastControlTest, AConnectionDuringARecastEndsIt) {
    control->castButtonClickOperator();
    client()->report(MIRROR_SOCKET_CLOSE_BY_HEARTBEAT_TIMEOUT);
    ASSERT_TRUE(reconnecting()->isVisible());
    EXPECT_FALSE(window.isMinimized());
    client()->report(MIRROR_SOCKET_CONNECT_SUCCESS);
    EXPECT_FALSE(reconnecting()->isVisible());
    EXPECT_EQ(CastControl::recastAttemptCount(), 0);
    EXPECT_FALSE(KavoraGlobal::getIsRecasting());
    // The recast had brought the window back to show its progress; the connection minimizes it
    // again and the cast goes on with client #2.
    EXPECT_TRUE(window.isMinimized());
    EXPECT_TRUE(control->isMirroring());
}

// Cancel does not skip one attempt but ends everything: the client, the count, the routing and the
// casting view.
TEST_F(CastControlTest, CancelEndsTheRecastAndTheCast) {
    control->castButtonClickOperator();
    client()->report(MIRROR_SOCKET_CLOSE_BY_TIMEOUT);
    reconnecting()->reconnecting_cancelButton()->click();
    EXPECT_FALSE(reconnecting()->isVisible());
    EXPECT_EQ(control->mRtspClient(), nullptr);
    EXPECT_EQ(CastControl::recastAttemptCount(), 0);
    EXPECT_FALSE(KavoraGlobal::getIsRecasting());
    EXPECT_EQ(output, "speakers");
    EXPECT_TRUE(screen.calls.contains("showSessionView"));
}

// A failed connection is not retried as the two timeouts are: the cast ends at once, although only
// one of the five attempts has been used.
TEST_F(CastControlTest, AFailedConnectionStopsTheCastAndClearsARecast) {
    control->castButtonClickOperator();
    client()->report(MIRROR_SOCKET_CLOSE_BY_TIMEOUT);
    // The recast has already restored the window, so it is minimized by hand to show that the
    // failure brings it back by itself.
    window.showMinimized();
    screen.calls.clear();
    client()->report(MIRROR_SOCKET_CONNECT_FAILED);
    EXPECT_EQ(control->mRtspClient(), nullptr);
    EXPECT_FALSE(control->isCast());
    EXPECT_FALSE(reconnecting()->isVisible());
    EXPECT_EQ(CastControl::recastAttemptCount(), 0);
    EXPECT_FALSE(KavoraGlobal::getIsRecasting());
    EXPECT_FALSE(window.isMinimized());
    // The order is the reverse of the button's stop, where the invitation mark is cleared before
    // the session view is shown.
    EXPECT_EQ(screen.calls, (QStringList{"showSessionView", "setIsInviteCast 0"}));
    EXPECT_EQ(output, "speakers");
    EXPECT_EQ(inhibitorsTaken, inhibitorsReleased);
}

TEST_F(CastControlTest, AFailureOutsideASessionAndServerExitChangeNothing) {
    control->castButtonClickOperator();
    client()->report(MIRROR_SOCKET_CLOSE_BY_SERVEREXIT);
    EXPECT_TRUE(control->isCast());
    // Cleared only after the server exit has been checked, so that status is ignored for its own
    // sake and not because of this flag.
    KavoraGlobal::setIsConnecting(false);
    client()->report(MIRROR_SOCKET_CONNECT_FAILED);
    EXPECT_TRUE(control->isCast());
    EXPECT_NE(control->mRtspClient(), nullptr);
}

TEST_F(CastControlTest, ReportsOfAClientThatIsNoLongerCurrentAreIgnored) {
    control->castButtonClickOperator();
    // A copy, because client #1 is dropped by the recast below; calling the copy later plays a
    // report that arrives late.
    const RTSPClient::MonitorCallback first = client()->callback();
    client()->report(MIRROR_SOCKET_CLOSE_BY_HEARTBEAT_TIMEOUT);  // recast: client #2
    ASSERT_EQ(client()->number(), 2);
    first(MIRROR_SOCKET_CONNECT_FAILED);  // the old client's disconnect
    // If these counted, the first would end the cast and the second would raise the count to 2 and
    // create client #3.
    first(MIRROR_SOCKET_CLOSE_BY_HEARTBEAT_TIMEOUT);
    EXPECT_EQ(client()->number(), 2);
    EXPECT_TRUE(control->isCast());
    EXPECT_EQ(CastControl::recastAttemptCount(), 1);
    const RTSPClient::MonitorCallback second = client()->callback();
    // The callback outlives the control and must notice that it is gone. There is nothing left to
    // compare, so the check is that the call returns.
    control.reset();
    second(MIRROR_SOCKET_CONNECT_FAILED);  // after the session screen is gone: nothing
}

TEST_F(CastControlTest, TheOutputRestoredIsTheOneOfTheLastStart) {
    control->castButtonClickOperator();
    client()->report(MIRROR_SOCKET_CLOSE_BY_TIMEOUT);  // a recast restores, then saves anew
    // Restoring comes before saving. Without the middle step the second start would find
    // KavoraAudio as the default and lose the speakers.
    EXPECT_EQ(outputLog, (QStringList{"route KavoraAudio", "set speakers", "route KavoraAudio"}));
    control->castButtonClickOperator();
    EXPECT_EQ(output, "speakers");

    output = "headphones";  // chosen between two casts
    control->castButtonClickOperator();
    control->castButtonClickOperator();
    EXPECT_EQ(output, "headphones");

    // A default left on the virtual output is not saved: restoring falls back.
    outputLog.clear();
    output = "KavoraAudio";
    control->castButtonClickOperator();
    control->castButtonClickOperator();
    // The name after the prefix is empty: nothing was saved, and the stop still asks for a
    // restore.
    EXPECT_EQ(outputLog, (QStringList{"route KavoraAudio", "set "}));
}

TEST_F(CastControlTest, AnAspectChangeDuringACastReachesTheClient) {
    NotificationCenter::defaultCenter().post(kChangeAspectAtCasting);  // no client: nothing
    control->castButtonClickOperator();
    // The log is read without running the event loop, so the notification has to reach the client
    // before post() returns.
    NotificationCenter::defaultCenter().post(kChangeAspectAtCasting);
    EXPECT_TRUE(log->calls.contains("#1 sendScreenChange"));
}

// One method does both, by the current mark, and the client's mark and the global flag move
// together. In the waiting room the mark stays as it was and a tip is shown instead.
TEST_F(CastControlTest, PauseAndResume) {
    control->castButtonClickOperator();
    control->cast_pauseCastOperator();
    EXPECT_TRUE(client()->getPauseMark());
    EXPECT_TRUE(KavoraGlobal::getIsPauseCast());
    control->cast_pauseCastOperator();
    EXPECT_FALSE(client()->getPauseMark());
    EXPECT_FALSE(KavoraGlobal::getIsPauseCast());

    KavoraGlobal::setIsWaitingRoomState(true);
    control->cast_pauseCastOperator();
    EXPECT_FALSE(client()->getPauseMark());
    EXPECT_EQ(MasterControlWarnWindowController::sharedInteractionTipWindow()
                  ->masterConWarn_button()
                  ->identifier(),
              "pauseCast_waitingRoom_forbid");
}

TEST_F(CastControlTest, FullScreenByCastModeAndState) {
    struct Case {
        // calls is the complete list the screen must receive; tip is the identifier left on the
        // shared warning button, empty when no tip is expected.
        std::int64_t mode, state;
        QStringList calls;
        QString tip;
    };
    // State 2 sends the exit message in modes 1 and 2. State 1 sends the request in modes 1, 2 and
    // 4, with a tip in mode 2 only; mode 0 gets just the tip, and mode 3 nothing.
    const Case cases[] = {
        {0, 1, {"closeRequestWindow"}, "fullScreen_forbid"},
        {1, 1, {R"(send {"requestCast":8})"}, ""},
        {1, 2, {R"(send {"exitFullscreen":"N"})"}, ""},
        {4, 1, {R"(send {"requestCast":8})"}, ""},
        {1, 0, {}, ""},
        {2, 2, {R"(send {"exitFullscreen":"N"})"}, ""},
        {2, 1, {"closeRequestWindow", R"(send {"requestCast":8})"}, "cast_initiativeFullScreen"},
        {3, 1, {}, ""},
    };
    MasterControlWarnWindowController* tip =
        MasterControlWarnWindowController::sharedInteractionTipWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1 state %2").arg(c.mode).arg(c.state).toStdString());
        KavoraGlobal::setCastMode(c.mode);
        KavoraGlobal::setCastState(c.state);
        screen.calls.clear();
        // The tip window is shared between rows; without this, the second row would still read
        // fullScreen_forbid from the first.
        tip->masterConWarn_button()->setIdentifier({});
        control->cast_fullScreenOperator();
        EXPECT_EQ(screen.calls, c.calls);
        EXPECT_EQ(tip->masterConWarn_button()->identifier(), c.tip);
    }
}

TEST_F(CastControlTest, TheFullScreenRequestTipClosesItself) {
    // Set before the operator runs, so that the tip it opens already gets the short time. The pair
    // 2 and 1 below is the one that opens the request tip.
    Timings::current().fullScreenTipClose = 50;
    KavoraGlobal::setCastMode(2);
    KavoraGlobal::setCastState(1);
    control->cast_fullScreenOperator();
    EXPECT_TRUE(
        test::waitUntil([&] { return screen.calls.contains("closeInteractionTipWindow"); }));
}

TEST_F(CastControlTest, TheScreenCaptureGate) {
    EXPECT_TRUE(control->screenRecordingJudgePack());
    EXPECT_EQ(permissionWindows, 0);
    UserDefaults::standard().setInteger(QString::fromLatin1(kRsAskFirstTime), 1);
    // Built again after the default is written, so that the control starts with the flag set. The
    // new one is constructed before the old one is destroyed, so both exist for a moment.
    control = std::make_unique<CastControl>(screen, env());
    canRecord = false;
    EXPECT_FALSE(control->screenRecordingJudgePack());
    EXPECT_EQ(permissionWindows, 1);  // shown the first time too: no system prompt here
    // The first refusal clears the stored flag, and the next call shows the permission window all
    // the same.
    EXPECT_EQ(UserDefaults::standard().integerForKey(QString::fromLatin1(kRsAskFirstTime)), 0);
    EXPECT_FALSE(control->screenRecordingJudgePack());
    EXPECT_EQ(permissionWindows, 2);
}

// The disconnect comes in the middle of a recast, so client #2 and the reconnecting window both
// have to go, and both inhibitors must be released.
TEST_F(CastControlTest, TheDisconnectStopsTheCastAndTheRecast) {
    control->castButtonClickOperator();
    client()->report(MIRROR_SOCKET_CLOSE_BY_TIMEOUT);
    control->stopForDisconnect();
    EXPECT_EQ(control->mRtspClient(), nullptr);
    EXPECT_FALSE(reconnecting()->isVisible());
    EXPECT_EQ(CastControl::recastAttemptCount(), 0);
    EXPECT_FALSE(KavoraGlobal::getIsRecasting());
    EXPECT_FALSE(KavoraGlobal::getIsCasting());
    EXPECT_EQ(output, "speakers");
    EXPECT_EQ(inhibitorsTaken, inhibitorsReleased);
}

TEST_F(CastControlTest, StopsFromTheCastingScreenAndTheReceiver) {
    control->castButtonClickOperator();
    window.showMinimized();
    control->cast_stopCastOperator();
    EXPECT_FALSE(control->isMirroring());
    EXPECT_FALSE(window.isMinimized());
    control->castButtonClickOperator();
    // With this flag set, the receiver's stop also has to leave the waiting room, recorded with 0
    // where a start records 1.
    KavoraGlobal::setIsWaitingRoomState(true);
    screen.calls.clear();
    control->stopCastOperatorForMirrorControl();
    EXPECT_FALSE(control->isMirroring());
    EXPECT_TRUE(screen.calls.contains("exitWaitingRoomStatePack 0"));
    // The first two are handed on to the screen; the third is held back by the waiting-room flag
    // set above.
    control->cast_disConnectOperator();
    control->cast_byomBtnClickOperator();
    control->cast_filrEdoreOperator();  // in the waiting room: forbidden
    EXPECT_TRUE(screen.calls.contains("disconnectSession"));
    EXPECT_TRUE(screen.calls.contains("byomBtnClickPack"));
    EXPECT_FALSE(screen.calls.contains("filrEdoreButtonClickPack"));
}
