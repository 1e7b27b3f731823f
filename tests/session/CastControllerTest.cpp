// Cast control of the session screen with a fake mirroring client: starting and stopping, the
// status codes, the five recasts with their window, the sound routing, the display inhibitor,
// pause, full screen and the screen-capture gate.
#include <gtest/gtest.h>

#include <QWidget>

#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "preview/HostPreviewWindowController.h"
#include "preview/PreviewNotifications.h"
#include "session/CastController.h"
#include "session/CastFakes.h"
#include "session/RecastPolicy.h"
#include "session/ReconnectingWindowController.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"
#include "widgets/FlatButton.h"
#include "widgets/KavoraGlobalWindows.h"
#include "widgets/PlainTextLabel.h"

using namespace kavora;

namespace {

class CastControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        KavoraGlobal::resetForTesting();
        Timings::reset();
        // The count belongs to no controller, so building a new one below is not relied on to
        // clear it.
        RecastPolicy::reset();
        auto device = std::make_shared<Device>();
        device->setMHostIp("127.0.0.1");
        device->setMDevicename("Meeting room");
        KavoraGlobal::setChoseDevice(device);
        // Stands for a session in progress; without it a failed connection would be ignored and
        // the cast would go on.
        KavoraGlobal::setIsConnecting(true);
        window.resize(400, 300);
        window.show();
        // The controller minimizes and restores the window registered here, and the tests read the
        // result from isMinimized().
        KavoraGlobal::setOnlyWindow(&window);
        control = std::make_unique<CastController>(screen, env());
    }
    void TearDown() override {
        // Has to come before the wait below: while the controller lives it keeps its current
        // client, and the two counts could not become equal.
        control.reset();
        ReconnectingWindowController::sharedReconnectingWindow()->close();
        // Runs the event loop until every client made in the test is destroyed, so a client that
        // something still holds fails the test here.
        EXPECT_TRUE(test::waitUntil([this] { return destroyedClients() == log->created; }));
        KavoraGlobal::resetForTesting();
    }

    CastController::Environment env() {
        CastController::Environment e;
        e.makeClient = [this](DevicePtr) {
            ++log->created;
            auto client = std::make_unique<test::FakeRTSPClient>(log, log->created);
            return client;
        };
        e.keepDisplayAwake = [this](QString*) -> std::shared_ptr<void> {
            ++inhibitorsTaken;
            return std::shared_ptr<void>(new int(0), [this](void* p) {
                ++inhibitorsReleased;
                delete static_cast<int*>(p);
            });
        };
        e.defaultOutput = [this] { return output; };
        e.routeOutput = [this](const QString& name) {
            outputLog << "route " + name;
            output = name;
        };
        e.setDefaultOutput = [this](const QString& name) {
            outputLog << "set " + name;
            output = name;
        };
        e.canRecordScreen = [this] { return canRecord; };
        e.showCaptureScreenPermission = [this] { ++permissionWindows; };
        e.closeCastQuestions = [this] { ++questionsClosed; };
        e.canReachMinimizedWindow = [this] { return windowReachable; };
        return e;
    }
    // Clients are dropped on the next turn of the event loop.
    int destroyedClients() const {
        return static_cast<int>(log->calls.filter(QStringLiteral(" destroyed")).size());
    }
    test::FakeRTSPClient* client() const {
        return static_cast<test::FakeRTSPClient*>(control->mRtspClient());
    }
    static ReconnectingWindowController* reconnecting() {
        return ReconnectingWindowController::sharedReconnectingWindow();
    }

    QWidget window;
    test::FakeCastScreen screen;
    std::shared_ptr<test::ClientLog> log = std::make_shared<test::ClientLog>();
    std::unique_ptr<CastController> control;
    QString output = "speakers";
    QStringList outputLog;
    int inhibitorsTaken = 0, inhibitorsReleased = 0, permissionWindows = 0;
    bool canRecord = true;
    int questionsClosed = 0;
    bool windowReachable = true;
};

}  // namespace

TEST_F(CastControllerTest, ACastStartsAndTheCastButtonStopsIt) {
    control->castButtonClickOperator();
    ASSERT_TRUE(client());
    EXPECT_EQ(log->calls, QStringList{"#1 startMrror"});
    EXPECT_EQ(outputLog, QStringList{"route KavoraAudio"});
    EXPECT_EQ(KavoraGlobal::getDefaultAudioId(), "speakers");
    EXPECT_EQ(inhibitorsTaken, 1);
    EXPECT_TRUE(control->isMirroring());
    EXPECT_TRUE(KavoraGlobal::getIsCasting());
    EXPECT_TRUE(window.isMinimized());
    ASSERT_NE(control->castViewController(), nullptr);
    EXPECT_EQ(screen.castingView, control->castViewController());
    EXPECT_EQ(screen.calls, (QStringList{"showCastingView", "updateWaitingRoomRelateUI 0",
                                         "exitWaitingRoomStatePack 1"}));

    screen.calls.clear();
    control->castButtonClickOperator();
    EXPECT_FALSE(control->isMirroring());
    EXPECT_EQ(control->mRtspClient(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return destroyedClients() == 1; }));
    EXPECT_EQ(log->calls, (QStringList{"#1 startMrror", "#1 stopMirror", "#1 destroyed"}));
    EXPECT_EQ(outputLog, (QStringList{"route KavoraAudio", "set speakers"}));
    EXPECT_EQ(output, "speakers");
    EXPECT_EQ(inhibitorsReleased, 1);
    EXPECT_FALSE(KavoraGlobal::getIsCasting());
    EXPECT_EQ(screen.calls, (QStringList{"setIsInviteCast 0", "showSessionView"}));
}

// Where neither a tray nor a task list could bring a minimised window back, the casting screen
// stays shown; the questions the cast asked close when it stops.
TEST_F(CastControllerTest, TheCastingScreenStaysReachableAndItsQuestionsCloseWithTheCast) {
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable);
        window.showNormal();
        windowReachable = reachable;
        questionsClosed = 0;
        control->castButtonClickOperator();
        ASSERT_TRUE(control->isMirroring());
        EXPECT_EQ(window.isMinimized(), reachable);
        EXPECT_EQ(questionsClosed, 0);
        control->castButtonClickOperator();
        EXPECT_FALSE(control->isMirroring());
        EXPECT_EQ(questionsClosed, 1);
    }
}

// Starting twice must not replace a running client, which is why created stays at 1. Only the
// button turns a running cast off, and its next click creates client #2.
TEST_F(CastControllerTest, StartingIsIdempotentOnlyTheButtonToggles) {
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

// The first cast uses client #1 and the five attempts use #2 to #6. The sixth failure finds all
// attempts spent, so it ends the cast and clears the count instead of creating #7.
TEST_F(CastControllerTest, FiveRecastsThenTheSixthFailureEndsTheCast) {
    control->castButtonClickOperator();
    // Reported only here: a success between two failures would end the recast and start the count
    // again.
    client()->report(MIRROR_SOCKET_CONNECT_SUCCESS);
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        // Read before the report, since client() returns a different object afterwards.
        const int before = client()->number();
        // Alternates the two timeout statuses to show that they share one count.
        client()->report(attempt % 2 ? MIRROR_SOCKET_CLOSE_BY_HEARTBEAT_TIMEOUT
                                     : MIRROR_SOCKET_CLOSE_BY_TIMEOUT);
        ASSERT_TRUE(client());
        EXPECT_EQ(client()->number(), before + 1);  // a new client for each attempt
        EXPECT_TRUE(reconnecting()->isVisible());
        EXPECT_EQ(reconnecting()->reconnecting_tipContext()->text(),
                  localizedFormat("Reconnect_tipContext", {QString::number(attempt), "5"}));
        // The button's identifier carries the attempt, from "1_reconnect" to "5_reconnect".
        EXPECT_EQ(reconnecting()->reconnecting_cancelButton()->identifier(),
                  QStringLiteral("%1_reconnect").arg(attempt));
        EXPECT_EQ(reconnecting()->reconnecting_cancelButton()->title(),
                  localizedString("CancelButton"));
        EXPECT_TRUE(KavoraGlobal::getIsRecasting());
        EXPECT_FALSE(window.isMinimized());  // brought back for the window; not minimized again
        // By the end of each report the new client's routing is in place again, after the short
        // return to the speakers.
        EXPECT_EQ(output, "KavoraAudio");
    }
    // Checks the finished sentence, which the comparison with localizedFormat in the loop cannot
    // do.
    EXPECT_EQ(reconnecting()->reconnecting_tipContext()->text(),
              "The cast was interrupted. Reconnecting (attempt 5 of 5)...");
    screen.calls.clear();
    client()->report(MIRROR_SOCKET_CLOSE_BY_TIMEOUT);
    EXPECT_EQ(control->mRtspClient(), nullptr);
    EXPECT_FALSE(reconnecting()->isVisible());
    EXPECT_FALSE(KavoraGlobal::getIsRecasting());
    EXPECT_FALSE(KavoraGlobal::getIsCasting());
    EXPECT_EQ(RecastPolicy::recastAttemptCount(), 0);
    // No invitation mark is cleared on this path; only the view changes.
    EXPECT_EQ(screen.calls, QStringList{"showSessionView"});
    EXPECT_EQ(output, "speakers");
    EXPECT_EQ(log->created, 6);
    EXPECT_EQ(inhibitorsTaken, 6);
    // Six starts, six releases: a recast lets go of the old client's inhibitor as well as taking a
    // new one.
    EXPECT_EQ(inhibitorsReleased, 6);  // each released once

    // The next cast counts from 1 again.
    control->castButtonClickOperator();
    client()->report(MIRROR_SOCKET_CLOSE_BY_HEARTBEAT_TIMEOUT);
    EXPECT_EQ(reconnecting()->reconnecting_cancelButton()->identifier(), "1_reconnect");
}

TEST_F(CastControllerTest, AFreshStartCountsFromOneEvenAfterAnUnfinishedRecast) {
    control->castButtonClickOperator();
    client()->report(MIRROR_SOCKET_CLOSE_BY_TIMEOUT);
    client()->report(MIRROR_SOCKET_CLOSE_BY_TIMEOUT);
    EXPECT_EQ(RecastPolicy::recastAttemptCount(), 2);
    // A stop, because the cast still counts as running between attempts. The next start must then
    // begin at 1 although the count had reached 2.
    control->castButtonClickOperator();  // the user stops while it retries
    EXPECT_FALSE(reconnecting()->isVisible());
    EXPECT_FALSE(KavoraGlobal::getIsRecasting());
    control->castButtonClickOperator();
    client()->report(MIRROR_SOCKET_CLOSE_BY_TIMEOUT);
    EXPECT_EQ(reconnecting()->reconnecting_cancelButton()->identifier(), "1_reconnect");
}

TEST_F(CastControllerTest, AConnectionDuringARecastEndsIt) {
    control->castButtonClickOperator();
    client()->report(MIRROR_SOCKET_CLOSE_BY_HEARTBEAT_TIMEOUT);
    ASSERT_TRUE(reconnecting()->isVisible());
    EXPECT_FALSE(window.isMinimized());
    // Reported by client #2, the one the recast created; the cast continues with it and only the
    // recast ends.
    client()->report(MIRROR_SOCKET_CONNECT_SUCCESS);
    EXPECT_FALSE(reconnecting()->isVisible());
    EXPECT_EQ(RecastPolicy::recastAttemptCount(), 0);
    EXPECT_FALSE(KavoraGlobal::getIsRecasting());
    // The window was restored for the recast, so a connection has to minimize it once more.
    EXPECT_TRUE(window.isMinimized());
    EXPECT_TRUE(control->isMirroring());
}

// Clicks the real button of the shared window. The result is that of a full stop: no client, the
// count at 0 and the speakers restored.
TEST_F(CastControllerTest, CancelEndsTheRecastAndTheCast) {
    control->castButtonClickOperator();
    client()->report(MIRROR_SOCKET_CLOSE_BY_TIMEOUT);
    reconnecting()->reconnecting_cancelButton()->click();
    EXPECT_FALSE(reconnecting()->isVisible());
    EXPECT_EQ(control->mRtspClient(), nullptr);
    EXPECT_EQ(RecastPolicy::recastAttemptCount(), 0);
    EXPECT_FALSE(KavoraGlobal::getIsRecasting());
    EXPECT_EQ(output, "speakers");
    // Looks for one entry, since the list was not cleared and still holds the calls of the start.
    EXPECT_TRUE(screen.calls.contains("showSessionView"));
}

// Unlike a timeout, this status is final: it ends the cast during attempt 1 without using the
// other four.
TEST_F(CastControllerTest, AFailedConnectionStopsTheCastAndClearsARecast) {
    control->castButtonClickOperator();
    client()->report(MIRROR_SOCKET_CLOSE_BY_TIMEOUT);
    // Undoes the restore made by the recast, so that the check below can only be met by the
    // failure itself.
    window.showMinimized();
    screen.calls.clear();
    client()->report(MIRROR_SOCKET_CONNECT_FAILED);
    EXPECT_EQ(control->mRtspClient(), nullptr);
    EXPECT_FALSE(control->isCast());
    EXPECT_FALSE(reconnecting()->isVisible());
    EXPECT_EQ(RecastPolicy::recastAttemptCount(), 0);
    EXPECT_FALSE(KavoraGlobal::getIsRecasting());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_EQ(screen.calls, (QStringList{"showSessionView", "setIsInviteCast 0"}));
    EXPECT_EQ(output, "speakers");
    EXPECT_EQ(inhibitorsTaken, inhibitorsReleased);
}

TEST_F(CastControllerTest, AFailureOutsideASessionAndServerExitChangeNothing) {
    control->castButtonClickOperator();
    client()->report(MIRROR_SOCKET_CLOSE_BY_SERVEREXIT);
    EXPECT_TRUE(control->isCast());
    // Changed after the server exit was reported, so each of the two reports is ignored for its
    // own reason.
    KavoraGlobal::setIsConnecting(false);
    client()->report(MIRROR_SOCKET_CONNECT_FAILED);
    EXPECT_TRUE(control->isCast());
    EXPECT_NE(control->mRtspClient(), nullptr);
}

TEST_F(CastControllerTest, ReportsOfAClientThatIsNoLongerCurrentAreIgnored) {
    control->castButtonClickOperator();
    // Copied while client #1 is current, because the recast on the next line drops that client.
    const RTSPClient::MonitorCallback first = client()->callback();
    client()->report(MIRROR_SOCKET_CLOSE_BY_HEARTBEAT_TIMEOUT);  // recast: client #2
    ASSERT_EQ(client()->number(), 2);
    first(MIRROR_SOCKET_CONNECT_FAILED);  // the old client's disconnect
    // Taken as current, these two reports would stop the cast or push the count to 2; client #2
    // and a count of 1 show that neither was.
    first(MIRROR_SOCKET_CLOSE_BY_HEARTBEAT_TIMEOUT);
    EXPECT_EQ(client()->number(), 2);
    EXPECT_TRUE(control->isCast());
    EXPECT_EQ(RecastPolicy::recastAttemptCount(), 1);
    const RTSPClient::MonitorCallback second = client()->callback();
    // The second callback now belongs to a controller that no longer exists. The call has nothing
    // to compare and only has to return.
    control.reset();
    second(MIRROR_SOCKET_CONNECT_FAILED);  // after the session screen is gone: nothing
}

TEST_F(CastControllerTest, TheOutputRestoredIsTheOneOfTheLastStart) {
    control->castButtonClickOperator();
    client()->report(MIRROR_SOCKET_CLOSE_BY_TIMEOUT);  // a recast restores, then saves anew
    // The restore in the middle matters: it makes speakers the default again, so that the recast
    // saves that name and not KavoraAudio.
    EXPECT_EQ(outputLog, (QStringList{"route KavoraAudio", "set speakers", "route KavoraAudio"}));
    control->castButtonClickOperator();
    EXPECT_EQ(output, "speakers");

    output = "headphones";  // chosen between two casts
    // This start saves headphones in place of the earlier speakers, and the stop after it must
    // give that back.
    control->castButtonClickOperator();
    control->castButtonClickOperator();
    EXPECT_EQ(output, "headphones");

    // A default left on the virtual output is not saved: restoring falls back.
    outputLog.clear();
    output = "KavoraAudio";
    control->castButtonClickOperator();
    control->castButtonClickOperator();
    // KavoraAudio was not saved as the output to return to, so the restore is called with an empty
    // name.
    EXPECT_EQ(outputLog, (QStringList{"route KavoraAudio", "set "}));
}

TEST_F(CastControllerTest, AnAspectChangeDuringACastReachesTheClient) {
    control->changeAspectAtCasting();  // no client: nothing
    control->castButtonClickOperator();
    control->changeAspectAtCasting();
    EXPECT_TRUE(log->calls.contains("#1 sendScreenChange"));
}

// The same call pauses and resumes, and keeps the client's mark and the global flag alike. While
// the waiting-room flag is set it changes nothing and only asks the screen for a tip.
TEST_F(CastControllerTest, PauseAndResume) {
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
    EXPECT_TRUE(
        screen.calls.contains("tip Master_Forbid ConfirmButton pauseCast_waitingRoom_forbid"));
}

TEST_F(CastControllerTest, FullScreenByCastModeAndState) {
    struct Case {
        std::int64_t mode, state;
        QStringList calls;
    };
    // Each row lists every call the screen may get, so an empty list means that the operator does
    // nothing. In mode 2 the tip is asked for before the request is sent; in modes 1 and 4 the
    // request goes alone.
    const Case cases[] = {
        {0, 1, {"tip Master_Forbid ConfirmButton fullScreen_forbid"}},
        {1, 1, {R"(send {"requestCast":8})"}},
        {1, 2, {R"(send {"exitFullscreen":"N"})"}},
        {4, 1, {R"(send {"requestCast":8})"}},
        {1, 0, {}},
        {2, 2, {R"(send {"exitFullscreen":"N"})"}},
        // The request tip starts the moderator's time limit too.
        {2, 1, {"requestTip cast_initiativeFullScreen", R"(send {"requestCast":8})"}},
        {3, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1 state %2").arg(c.mode).arg(c.state).toStdString());
        KavoraGlobal::setCastMode(c.mode);
        KavoraGlobal::setCastState(c.state);
        // Calls pile up over the rows, and the comparison is with the complete list.
        screen.calls.clear();
        control->cast_fullScreenOperator();
        EXPECT_EQ(screen.calls, c.calls);
    }
}

TEST_F(CastControllerTest, TheScreenCaptureGate) {
    EXPECT_TRUE(control->screenRecordingJudgePack());
    EXPECT_EQ(permissionWindows, 0);
    // The flag is held by the screen, so the same controller sees the change and need not be built
    // again.
    screen.rsFirstTime = true;
    canRecord = false;
    EXPECT_FALSE(control->screenRecordingJudgePack());
    EXPECT_EQ(permissionWindows, 1);  // shown the first time too: no system prompt here
    // The first refusal clears both the screen's flag and the stored value; the second still opens
    // the permission window, hence 2.
    EXPECT_FALSE(screen.rsFirstTime);
    EXPECT_EQ(UserDefaults::standard().integerForKey(QString::fromLatin1(kRsAskFirstTime)), 0);
    EXPECT_FALSE(control->screenRecordingJudgePack());
    EXPECT_EQ(permissionWindows, 2);
}

TEST_F(CastControllerTest, TheDisconnectStopsTheCastAndTheRecast) {
    control->castButtonClickOperator();
    client()->report(MIRROR_SOCKET_CLOSE_BY_TIMEOUT);
    // Called while client #2 is retrying, so the attempt and its window have to end with the cast.
    control->stopForDisconnect();
    EXPECT_EQ(control->mRtspClient(), nullptr);
    EXPECT_FALSE(reconnecting()->isVisible());
    EXPECT_EQ(RecastPolicy::recastAttemptCount(), 0);
    EXPECT_FALSE(KavoraGlobal::getIsRecasting());
    EXPECT_FALSE(KavoraGlobal::getIsCasting());
    EXPECT_EQ(output, "speakers");
    EXPECT_EQ(inhibitorsTaken, inhibitorsReleased);
}

TEST_F(CastControllerTest, StopsFromTheCastingScreenAndTheReceiver) {
    control->castButtonClickOperator();
    window.showMinimized();
    // Stopping from the casting screen also restores the main window, which is minimized during a
    // cast.
    control->cast_stopCastOperator();
    EXPECT_FALSE(control->isMirroring());
    EXPECT_FALSE(window.isMinimized());
    control->castButtonClickOperator();
    KavoraGlobal::setIsWaitingRoomState(true);
    // Leaves only the calls made by the receiver's stop, which with the flag above set must
    // include leaving the waiting room.
    screen.calls.clear();
    control->stopCastOperatorForMirrorControl();
    EXPECT_FALSE(control->isMirroring());
    EXPECT_TRUE(screen.calls.contains("exitWaitingRoomStatePack 0"));
    control->cast_disConnectOperator();
    control->cast_byomBtnClickOperator();
    // The flag is still set from the step above, so this one gives a tip while the two calls
    // before it were passed on.
    control->cast_filrEdoreOperator();  // in the waiting room: forbidden
    EXPECT_TRUE(screen.calls.contains("disconnectSession"));
    EXPECT_TRUE(screen.calls.contains("byomBtnClickPack"));
    EXPECT_FALSE(screen.calls.contains("filrEdoreButtonClickPack"));
    EXPECT_TRUE(
        screen.calls.contains("tip Master_Forbid ConfirmButton filrEdore_waitingRoom_forbid"));
}

namespace {

// The session screen's part of the preview: a closed window lets go of both.
class CastPreviewTest : public CastControllerTest {
protected:
    // The base SetUp has to run first, because it resets Timings and would undo the delay set
    // here.
    void SetUp() override {
        CastControllerTest::SetUp();
        // If the new window opened before that report, the observer below would release it
        // together with the old one.
        Timings::current().previewSwapDelay = 300;  // after the closed window's report (0.1 s)
        // Does the session screen's work on a close: drops both windows, clears the preview flag
        // and counts the report. The observer object is the key by which TearDown removes it.
        NotificationCenter::defaultCenter().addObserver(kIfpWindowWillClose, &observer,
                                                        [this](const Notification&) {
                                                            screen.windows.releaseAll();
                                                            KavoraGlobal::setIsHostPreview(false);
                                                            ++closes;
                                                        });
    }
    void TearDown() override {
        // Removed before the windows are released, so that no report of a close runs the lambda
        // while the fixture is being taken down.
        NotificationCenter::defaultCenter().removeObserver(&observer);
        screen.windows.releaseAll();
        CastControllerTest::TearDown();
    }
    // False when the controller has been released, has no window or has it hidden, so a caller
    // need not check for null.
    bool shown(bool portrait) const {
        const HostPreviewWindowController* c = screen.windows.window(portrait);
        return c && c->window() && c->window()->isVisible();
    }
    // Both return null once releaseAll() has run, which is how the tests see that a window was let
    // go.
    HostPreviewWindowController* landscape() const { return screen.windows.window(false); }
    HostPreviewWindowController* portrait() const { return screen.windows.window(true); }

    QObject observer;
    int closes = 0;
};

}  // namespace

// 0 and 180 open the landscape window, 90 and 270 the portrait one. 45 opens neither, yet the
// start is still marked on the screen.
TEST_F(CastPreviewTest, TheWindowFollowsTheRotation) {
    struct Case {
        std::int64_t rotation;
        bool landscape, portrait;
    };
    const Case cases[] = {{0, true, false},
                          {180, true, false},
                          {90, false, true},
                          {270, false, true},
                          {45, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        KavoraGlobal::setServerRotation(c.rotation);
        // The marks add up over the rows, so each row compares with its own starting value.
        const int marks = screen.startPreviewMarks;
        control->startIfpOperator();
        EXPECT_EQ(screen.startPreviewMarks, marks + 1);
        EXPECT_EQ(shown(false), c.landscape);
        EXPECT_EQ(shown(true), c.portrait);
        if (c.landscape || c.portrait) {
            EXPECT_TRUE(KavoraGlobal::getIsHostPreview());
            (c.landscape ? landscape() : portrait())->close();
            // The close is reported later; without the wait the next row would start with the old
            // window still held.
            ASSERT_TRUE(test::waitUntil([&] { return !landscape() && !portrait(); }));
        }
    }
}

TEST_F(CastPreviewTest, TurningTheReceiverSwapsTheWindow) {
    KavoraGlobal::setServerRotation(90);
    control->startIfpOperator();
    ASSERT_TRUE(shown(true));
    // Set before the controller is told, because startIfpOperator takes no rotation and chooses
    // its window from this global.
    KavoraGlobal::setServerRotation(0);
    control->serverRotationChangedOperatePack(0);
    // The old window is let go within the call, while the new one has to wait for
    // previewSwapDelay, so for a time there is neither.
    EXPECT_EQ(portrait(), nullptr);
    EXPECT_EQ(landscape(), nullptr);  // only after the delay
    ASSERT_TRUE(test::waitUntil([&] { return shown(false); }));
    // One close for one swap; a second would mean that the new window had been closed too.
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(portrait(), nullptr);
}

TEST_F(CastPreviewTest, WithoutAnOpenPreviewARotationOnlyLogs) {
    test::LogCapture capture;
    KavoraGlobal::setIsHostPreview(false);
    Timings::current().previewSwapDelay = 20;  // no window closes here to wait for
    control->serverRotationChangedOperatePack(90);
    // Waits 2 * 20 = 40, twice the swap delay, so that a window wrongly planned by the call would
    // have appeared by now.
    test::spin(static_cast<int>(2 * Timings::current().previewSwapDelay));  // no window after it
    EXPECT_EQ(portrait(), nullptr);
    EXPECT_TRUE(capture.anyContains("here enter server rotation change:90"));
    // With a preview marked as open the rotation is really examined, and 33 is none of the four
    // known angles, so an error is logged.
    KavoraGlobal::setIsHostPreview(true);
    control->serverRotationChangedOperatePack(33);
    EXPECT_TRUE(capture.anyContains("get server rotation error!"));
}
