// The session screen against the fake receiver on 127.0.0.1: which channels a receiver gets, the
// receiver's identity on screen, the teardown, the buttons' decisions and the gear menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "core/AppNotifications.h"
#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalSockets.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "core/settings.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "rig/SessionScreenRig.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"
#include "widgets/FlatButton.h"
#include "widgets/MasterControlWarnWindowController.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/SettingsMenu.h"

using namespace kavora;
using fake::FakeSessionControlPort;

namespace {

// Joins the gtest fixture and the rig, so tests use receiver, screen, log, choose and start by
// plain name. gtest builds a new object for each test; values in KavoraGlobal are static and live
// outside it.
struct SessionScreen : ::testing::Test, test::SessionScreenRig {};

// Tells which tip is up by the identifier of its button, not by its wording. The tests ask for it
// only after finding the window visible.
QString tipIdentifier() {
    return MasterControlWarnWindowController::sharedInteractionTipWindow()
        ->masterConWarn_button()
        ->identifier();
}

// The tip window is one shared object. A tip left open would be taken for the next case's tip, and
// it also makes the Cast button do nothing, so cases close it first.
void closeTip() {
    MasterControlWarnWindowController::sharedInteractionTipWindow()->close();
}

}  // namespace

TEST_F(SessionScreen, WhichChannelsAReceiverGets) {
    struct Case {
        const char* name;
        std::int64_t features;
        bool windows;
        std::int64_t telm;
        bool sessionControl, directCast;
        std::int64_t versionCode;
    };
    // Session control and the version code follow kMasterControl alone. Direct cast is independent
    // of that bit: it is missing for a Windows receiver and for Telm value 3. So the second row
    // gets only direct cast, and the last row gets no channel at all.
    const Case cases[] = {
        {"bit 20 set", kMasterControl | 0x100, false, 0, true, true, 1},
        {"bit 20 clear", 0x100, false, 0, false, true, 0},
        {"Windows receiver", kMasterControl | 0x200, true, 0, true, false, 1},
        {"Telm variant", kMasterControl, false, 3, true, false, 1},
        {"Windows without bit 20", 0x200, true, 0, false, false, 0},
    };
    receiver.control.replyHeartbeat(FakeSessionControlPort::HeartbeatMode::Answer);  // no re-dials
    receiver.directCast.answerHeartbeats(true);
    // Periods long enough that answers held up by a busy machine never add up to a re-dial.
    Timings::current().sessionHeartbeat = 100;
    Timings::current().directCastHeartbeat = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The receiver's recordings grow across the cases, so each case measures from the counts
        // taken before its own start.
        const int controlBefore = receiver.control.recording().connectionCount();
        const int directBefore = receiver.directCast.recording().connectionCount();
        const qsizetype controlBeats = receiver.control.receivedWithKey("heartbeat").size();
        const qsizetype directBeats = receiver.directCast.heartbeats().size();
        choose(c.features);
        KavoraGlobal::setIsWindowReceiver(c.windows);
        KavoraGlobal::setTelmAtvVersion(c.telm);
        start();
        EXPECT_EQ(KavoraGlobal::getServerVersionCode(), c.versionCode);
        EXPECT_EQ(KavoraGlobal::getIsSupportMasterCon(), c.sessionControl);
        // Each channel it gets beats past its first tick; a few periods more open nothing else.
        EXPECT_TRUE(test::waitUntil([&] {
            // A channel that is not expected counts as done at once. In the last row the whole
            // condition is therefore true immediately, and it is the spin afterwards that gives an
            // unwanted connection time to appear.
            return (!c.sessionControl ||
                    receiver.control.receivedWithKey("heartbeat").size() >= controlBeats + 2) &&
                   (!c.directCast || receiver.directCast.heartbeats().size() >= directBeats + 2);
        }));
        // Three periods of 100, so 300 in that unit.
        test::spin(static_cast<int>(3 * Timings::current().sessionHeartbeat));
        EXPECT_EQ(receiver.control.recording().connectionCount() - controlBefore,
                  c.sessionControl ? 1 : 0);
        EXPECT_EQ(receiver.directCast.recording().connectionCount() - directBefore,
                  c.directCast ? 1 : 0);
        EXPECT_EQ(log.count("byom.start 127.0.0.1"), 1);
        EXPECT_EQ(log.count("files.startServer"), 1);
        // The session is ended before its screen is deleted, and the log is cleared only after
        // both. Entries written by the teardown would otherwise stay in the log that the next case
        // expects to hold exactly one byom.start and one files.startServer.
        screen->cast_disConnectOperator();
        screen.reset();
        log.calls.clear();
        KavoraGlobal::setIsWindowReceiver(false);
    }
}

TEST_F(SessionScreen, ShowsTheReceiversNameAsPlainTextAndItsPreviewChoice) {
    // The values come back in the checks below: 90 as the rotation, 0 as supportMirror, the
    // closing true as safe mode.
    receiver.control.replyClientInfo({"<b>Hall</b> & co", 90, 0, "android", "x", true});
    receiver.control.replyHeartbeat(FakeSessionControlPort::HeartbeatMode::Answer);
    choose(kMasterControl);
    start();
    // Until the receiver answers, the name it was chosen under is shown; the reply then replaces
    // it on screen and in the chosen device.
    EXPECT_EQ(screen->connectSucceed_connectDeviceName()->text(), "Room 1");
    ASSERT_TRUE(test::waitUntil(
        [&] { return screen->connectSucceed_connectDeviceName()->text() == "<b>Hall</b> & co"; }));
    EXPECT_EQ(KavoraGlobal::getChoseDevice()->mDevicename(), "<b>Hall</b> & co");
    EXPECT_EQ(KavoraGlobal::getServerRotation(), 90);
    EXPECT_TRUE(KavoraGlobal::getIsSafeMode());
    EXPECT_TRUE(screen->session().isSafeMode());
    // supportMirror 0: no preview button, the Cast button alone in the middle.
    EXPECT_TRUE(screen->connectSucceed_ifpButton()->isHidden());
    // Positions are compared relative to the design origin, so the checks do not depend on where
    // the design area lies within the screen.
    const QPoint origin = screen->designOrigin();
    EXPECT_EQ(screen->connectSucceed_castButton()->x(), origin.x() + 350);
    // The cast-source line follows the Cast button.
    EXPECT_EQ(screen->connectSucceed_castSourceLabel()->x(), origin.x() + 360);
    EXPECT_EQ(log.count("cast.name <b>Hall</b> & co"), 1);
    // Heartbeat replies carry the moderator's values.
    ASSERT_TRUE(test::waitUntil([&] { return KavoraGlobal::getCastMode() == 1; }));
    // Read without another wait, because the heartbeat reply that set the cast mode brought these
    // two values as well.
    EXPECT_EQ(KavoraGlobal::getMirrorMode(), 1);
    EXPECT_EQ(cast->fullScreenState, 1);
}

TEST_F(SessionScreen, AReceiverReachedByAddressWithoutANameShowsOnlyItsAddress) {
    KavoraGlobal::setIsConnectByIp(true);
    // The name is a single space: a blank name counts as no name.
    choose(0, " ");
    start();
    EXPECT_TRUE(screen->connectSucceed_connectDeviceName()->isHidden());
    const QRect frame = screen->connectSucceed_connectDeviceIp()->geometry();
    EXPECT_EQ(frame.x(), screen->designOrigin().x() + 120);  // in the top band
    EXPECT_EQ(frame.width(), 95);
    EXPECT_EQ(screen->connectSucceed_connectDeviceIp()->text(), "127.0.0.1");
}

TEST_F(SessionScreen, DisconnectSendsItsLastMessageThenClosesBothChannelsAndHearsNothingMore) {
    receiver.control.replyHeartbeat(FakeSessionControlPort::HeartbeatMode::Answer);
    receiver.directCast.answerHeartbeats(true);
    choose(kMasterControl);
    start();
    // Three heartbeats on each channel prove that both timers are running, so their silence after
    // the disconnect means something.
    ASSERT_TRUE(test::waitUntil([&] {
        return receiver.control.receivedWithKey("heartbeat").size() >= 3 &&
               receiver.directCast.heartbeats().size() >= 3;
    }));
    // The click does all local work before it returns: the list is told, the page changes and the
    // global sockets are null, so these are checked without waiting. Only what the receiver sees
    // needs a wait.
    screen->connectSucceed_disconnectButton()->click();

    EXPECT_EQ(list.ended, 1);
    EXPECT_EQ(pages->currentWidget(), listPage);
    EXPECT_TRUE(screen->isEnded());
    EXPECT_FALSE(KavoraGlobal::getIsConnecting());
    EXPECT_EQ(KavoraGlobal::getMasterConSocket(), nullptr);
    EXPECT_EQ(KavoraGlobal::getDirectCastSocket(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] {
        return receiver.control.recording().openConnectionCount() == 0 &&
               receiver.directCast.recording().openConnectionCount() == 0;
    }));
    // "disconnect" went out, and was the last thing this session wrote.
    const QList<QJsonObject> sent = receiver.control.received(1);
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last(), (QJsonObject{{"disconnect", "N"}}));
    EXPECT_EQ(receiver.control.receivedWithKey("disconnect").size(), 1);
    EXPECT_EQ(log.count("cast.stopForDisconnect"), 1);
    // The bridge's streams are closed before it is asked to quit.
    EXPECT_LT(log.calls.indexOf("byom.close 1 1"), log.calls.indexOf("byom.quit"));
    // byom.stop comes later than the click, so it is waited for; the camera must have been torn
    // down by then.
    ASSERT_TRUE(test::waitUntil([&] { return log.count("byom.stop") == 1; }));
    EXPECT_LT(log.calls.indexOf("byom.teardownCam"), log.calls.indexOf("byom.stop"));
    EXPECT_EQ(KavoraGlobal::getCastMode(), 0);  // the receiver's values are reset

    // Afterwards nothing of the old session is heard: no timers, no observers, no answers.
    const QStringList calls = log.calls;
    // These counts, like the copy of the log, are taken only after byom.stop has arrived. Taken
    // earlier, that late entry would look like activity of the ended session.
    const int controlMessages = receiver.control.recording().messageCount();
    const int directMessages = receiver.directCast.recording().messageCount();
    NotificationCenter::defaultCenter().post(kStopBeforeAppWillExit);
    NotificationCenter::defaultCenter().post("sendClientInformation");
    NotificationCenter::defaultCenter().post("iniativeCancelRequestCast");
    // A second disconnect on an ended session must do nothing: ended stays at 1 and no further
    // message goes out.
    screen->cast_disConnectOperator();
    test::spin(static_cast<int>(4 * Timings::current().sessionHeartbeat));  // the ticks it had
    EXPECT_EQ(list.ended, 1);
    EXPECT_EQ(log.calls, calls);
    EXPECT_EQ(receiver.control.recording().messageCount(), controlMessages);
    EXPECT_EQ(receiver.directCast.recording().messageCount(), directMessages);
    // The screen and its session still exist after the disconnect, so the channels and their
    // timers can be inspected here.
    EXPECT_FALSE(screen->session().masterControlChannel()->masterConTimer().isActive());
    EXPECT_FALSE(screen->session().directCastChannel()->directCastTimer().isActive());
}

// When the receiver ends the session, the user lands on the list page as with the button, but
// nothing is sent back. The button's path sends exactly one disconnect message.
TEST_F(SessionScreen, TheReceiversDisconnectEndsTheSessionWithoutADisconnectMessage) {
    receiver.control.replyHeartbeat(FakeSessionControlPort::HeartbeatMode::Answer);
    choose(kMasterControl);
    start();
    ASSERT_TRUE(
        test::waitUntil([&] { return receiver.control.recording().connectionCount() == 1; }));
    receiver.control.disconnectClient();
    ASSERT_TRUE(test::waitUntil([&] { return list.ended == 1; }));
    EXPECT_EQ(pages->currentWidget(), listPage);
    EXPECT_TRUE(screen->session().isIniativeDisconnect());  // set again afterwards
    // A stray message would need time to arrive; an immediate check for an empty list could pass
    // before it did.
    test::spin(100);
    EXPECT_TRUE(receiver.control.receivedWithKey("disconnect").isEmpty());
}

// The notification is handled inside post, so the session has ended when it returns. The message
// still has to cross the socket, hence the wait for it.
TEST_F(SessionScreen, TheApplicationsEndDisconnects) {
    choose(kMasterControl);
    start();
    NotificationCenter::defaultCenter().post(kStopBeforeAppWillExit);
    EXPECT_EQ(list.ended, 1);
    ASSERT_TRUE(test::waitUntil(
        [&] { return receiver.control.receivedWithKey("disconnect").size() == 1; }));
}

// No heartbeat answers are switched on here, so the receiver takes connections and says nothing.
// Three connections mean two re-dials, with the session still alive.
TEST_F(SessionScreen, ASilentReceiverIsRedialledAndASessionThatStaysSilentEnds) {
    choose(kMasterControl);
    start();
    ASSERT_TRUE(
        test::waitUntil([&] { return receiver.control.recording().connectionCount() == 1; }));
    // Accepting but silent: a new connection every five ticks.
    ASSERT_TRUE(
        test::waitUntil([&] { return receiver.control.recording().connectionCount() >= 3; }));
    EXPECT_EQ(list.ended, 0);
    // Gone altogether: the session ends at the fourth re-dial in a row.
    receiver.control.stop();
    // Several failed re-dials have to pass first, so this wait gets a longer limit than the
    // default.
    ASSERT_TRUE(test::waitUntil([&] { return list.ended == 1; }, 10000));
    EXPECT_EQ(pages->currentWidget(), listPage);
}

TEST_F(SessionScreen, TheReceiversCastCommandsStartAndStopTheCast) {
    test::LogCapture logs;
    // Counts log lines, because a start command that is ignored leaves no entry in the recorded
    // calls. The line is the only sign that it was read.
    const auto starts = [&] {
        return logs.lines().filter("recv start command from receiver").size();
    };
    receiver.directCast.answerHeartbeats(true);
    choose(0);
    start();
    ASSERT_TRUE(
        test::waitUntil([&] { return receiver.directCast.recording().connectionCount() == 1; }));
    // Here 768 leads to a start and 769, further down, to a stop. The view must exist before the
    // cast starts, which the order check confirms.
    receiver.directCast.sendCommand(768);
    ASSERT_TRUE(test::waitUntil([&] { return log.count("cast.start 1") == 1; }));
    EXPECT_LT(log.calls.indexOf("cast.createCastView"), log.calls.indexOf("cast.start 1"));
    // Set by hand. With the flag true the second 768 is read but starts nothing, so the count of
    // cast.start 1 stays at 1 to the end.
    KavoraGlobal::setIsCasting(true);
    ASSERT_TRUE(test::waitUntil([&] { return receiver.directCast.heartbeats().size() >= 2; }));
    receiver.directCast.sendCommand(768);  // already casting: nothing
    // Read on its own (a read gives one command), before the stop.
    ASSERT_TRUE(test::waitUntil([&] { return starts() == 2; }));
    receiver.directCast.sendCommand(769);
    ASSERT_TRUE(test::waitUntil([&] { return log.count("cast.stop") == 1; }));
    EXPECT_EQ(log.count("cast.start 1"), 1);
    // While the casting flag is true the heartbeats carry status 1. The list already holds at
    // least two entries from the wait above, so last() has something to return.
    ASSERT_TRUE(
        test::waitUntil([&] { return receiver.directCast.heartbeats().last().status == 1; }));
    KavoraGlobal::setIsCasting(false);
}

// Runs both buttons through tables of the receiver's rules. Each case delivers its rules by
// heartbeat, waits until they have arrived, presses the button, and then checks the calls, the tip
// and, for Cast, the message sent.
TEST_F(SessionScreen, TheCastAndPreviewButtonsFollowTheModeratorsRules) {
    struct Case {
        const char* name;
        std::int64_t version, castMode;
        bool preview;
        QString call;  // the part called, if any
        QString tip;   // the tip shown, if any
        QString sent;  // the message sent, if any
    };
    // Version 0 outranks the mode: the first row asks through auth.start even though mode 1 would
    // let the cast run. The last row differs from the free one only in the preview flag, and that
    // alone turns the start into a tip.
    const Case casts[] = {
        {"no channel", 0, 1, false, "auth.start 1", "cast_initiativeRequest", {}},
        {"forbidden", 1, 0, false, {}, "cast_forbid", {}},
        {"free", 1, 1, false, "cast.start 1", {}, {}},
        {"ask first", 1, 2, false, {}, "cast_initiativeRequest", "requestCast"},
        {"waiting room", 1, 4, false, "moderator.enterWaitingRoom", {}, {}},
        {"mode 3", 1, 3, false, {}, {}, {}},
        {"previewing", 1, 1, true, {}, "forbid_ifpWithCast", {}},
    };
    // The receiver's heartbeat replies carry the rules; they keep the channel's reads going.
    FakeSessionControlPort::HeartbeatReply rules;
    receiver.control.replyHeartbeat(FakeSessionControlPort::HeartbeatMode::Answer, rules);
    choose(kMasterControl);
    start();
    ASSERT_TRUE(
        test::waitUntil([&] { return receiver.control.recording().connectionCount() == 1; }));
    for (const Case& c : casts) {
        SCOPED_TRACE(c.name);
        // The rules go through the receiver and not straight into KavoraGlobal, because the next
        // heartbeat reply would overwrite a value set by hand.
        rules.castMode = static_cast<int>(c.castMode);
        receiver.control.replyHeartbeat(FakeSessionControlPort::HeartbeatMode::Answer, rules);
        ASSERT_TRUE(test::waitUntil([&] { return KavoraGlobal::getCastMode() == c.castMode; }));
        closeTip();
        log.calls.clear();
        // Earlier requests stay in the recording, so a new one shows as exactly one more than this
        // count.
        const auto requests = receiver.control.receivedWithKey("requestCast").size();
        KavoraGlobal::setServerVersionCode(c.version);
        KavoraGlobal::setIsHostPreview(c.preview);
        screen->connectSucceed_castButtonClickAction();
        // The cast view is created even when the rules then refuse the cast.
        EXPECT_EQ(log.count("cast.createCastView"), 1);
        if (!c.call.isEmpty()) {
            EXPECT_EQ(log.count(c.call), 1);
        }
        // createCastView alone makes one entry, the called part a second. Checking the size
        // catches calls the table does not name.
        EXPECT_EQ(log.calls.size(), c.call.isEmpty() ? 1 : 2) << log.calls.join(", ").toStdString();
        const bool tipShown =
            MasterControlWarnWindowController::sharedInteractionTipWindow()->isVisible();
        EXPECT_EQ(tipShown, !c.tip.isEmpty());
        if (tipShown) {
            EXPECT_EQ(tipIdentifier(), c.tip);
        }
        if (!c.sent.isEmpty()) {
            ASSERT_TRUE(test::waitUntil([&] {
                return receiver.control.receivedWithKey("requestCast").size() == requests + 1;
            }));
            EXPECT_EQ(receiver.control.receivedWithKey("requestCast").last(),
                      (QJsonObject{{"requestCast", 7}}));
        }
    }
    KavoraGlobal::setIsHostPreview(false);
    // A request waits for the moderator only so long.
    closeTip();
    log.calls.clear();
    KavoraGlobal::setServerVersionCode(1);
    rules.castMode = 2;
    receiver.control.replyHeartbeat(FakeSessionControlPort::HeartbeatMode::Answer, rules);
    ASSERT_TRUE(test::waitUntil([&] { return KavoraGlobal::getCastMode() == 2; }));
    // Nobody answers this request, so it runs until the time-out is reported.
    screen->connectSucceed_castButtonClickAction();
    ASSERT_TRUE(test::waitUntil([&] { return log.count("moderator.requestTimedOut") == 1; }));
    // While a tip shows, Cast does nothing.
    log.calls.clear();
    // The tip from the request above has not been closed, and it blocks this click before even
    // createCastView is logged.
    screen->connectSucceed_castButtonClickAction();
    EXPECT_TRUE(log.calls.isEmpty());
    closeTip();
    // The screen-capture gate says no: nothing.
    cast->mayRecord = false;
    // Unlike a refusal by the moderator's rules, a refusal by the gate comes before the cast view
    // is created, so the log stays empty.
    screen->connectSucceed_castButtonClickAction();
    EXPECT_TRUE(log.calls.isEmpty());
    cast->mayRecord = true;

    struct PreviewCase {
        const char* name;
        std::int64_t version, mirrorMode, hardCode;
        bool safe;
        QString call, tip;
    };
    // Hard code 0 refuses although mirror mode 1 would allow the preview, while -1 and 5 leave the
    // decision to the mode. Safe mode matters in mode 3: the same rules that ask first without it
    // start the preview with it.
    const PreviewCase previews[] = {
        {"no channel", 0, 1, -1, false, "auth.start 2", "ifp_initiativeRequest"},
        {"hard code 0", 1, 1, 0, false, {}, "IfpForbid_forbid_hardCode"},
        {"forbidden", 1, 0, -1, false, {}, "cast_forbid"},
        {"free", 1, 1, -1, false, "cast.startIfp", {}},
        {"view only", 1, 2, 5, false, "cast.startIfp", {}},
        {"ask first", 1, 3, -1, false, {}, "ifp_initiativeRequest"},
        {"ask first, safe mode", 1, 3, -1, true, "cast.startIfp", {}},
        {"mode 4", 1, 4, -1, false, {}, {}},
    };
    for (const PreviewCase& c : previews) {
        SCOPED_TRACE(c.name);
        closeTip();
        log.calls.clear();
        rules.mirrorMode = static_cast<int>(c.mirrorMode);
        rules.hardCodeState = static_cast<int>(c.hardCode);
        receiver.control.replyHeartbeat(FakeSessionControlPort::HeartbeatMode::Answer, rules);
        // Safe mode travels in the client info and the other rules in the heartbeat reply, so the
        // wait below covers values from two messages.
        receiver.control.sendMessage(
            {{"replyClientInfo", "N"}, {"deviceName", "Room 1"}, {"safeMode", c.safe}});
        ASSERT_TRUE(test::waitUntil([&] {
            return KavoraGlobal::getMirrorMode() == c.mirrorMode &&
                   screen->session().currentHardCodeState() == c.hardCode &&
                   screen->session().isSafeMode() == c.safe;
        }));
        KavoraGlobal::setServerVersionCode(c.version);
        // Cleared again after the wait, because the client info just received can log entries of
        // its own, such as cast.name.
        log.calls.clear();
        screen->connectSucceed_ifpButtonClickAction();
        if (!c.call.isEmpty()) {
            EXPECT_EQ(log.count(c.call), 1);
        }
        // The preview button creates no cast view, so a refused case leaves the log empty and an
        // allowed one leaves a single entry.
        EXPECT_EQ(log.calls.size(), c.call.isEmpty() ? 0 : 1) << log.calls.join(", ").toStdString();
        const bool tipShown =
            MasterControlWarnWindowController::sharedInteractionTipWindow()->isVisible();
        EXPECT_EQ(tipShown, !c.tip.isEmpty());
        if (tipShown) {
            EXPECT_EQ(tipIdentifier(), c.tip);
        }
    }
    closeTip();
}

TEST_F(SessionScreen, TheReceiversPreviewRequestsAndItsOtherMessages) {
    receiver.control.replyHeartbeat(FakeSessionControlPort::HeartbeatMode::Answer);
    choose(kMasterControl);
    start();
    ASSERT_TRUE(
        test::waitUntil([&] { return receiver.control.recording().connectionCount() == 1; }));
    // No button is pressed: mirrorControl 1 in a heartbeat reply is enough to start the preview.
    receiver.control.sendMessage(
        {{"replyHeartbeat", 1}, {"castMode", 1}, {"mirrorMode", 1}, {"mirrorControl", 1}});
    ASSERT_TRUE(test::waitUntil([&] { return log.count("cast.startIfp") == 1; }));
    // Gives the receiver a new name as well as a rotation. The file offer further down is expected
    // under Board, so this has to be handled first.
    receiver.control.reportInfo("Board", 270);
    ASSERT_TRUE(test::waitUntil([&] { return log.count("cast.rotation 270") == 1; }));
    EXPECT_EQ(screen->connectSucceed_connectDeviceName()->text(), "Board");
    ASSERT_TRUE(
        test::waitUntil([&] { return receiver.control.receivedWithKey("replyInfo").size() == 1; }));
    receiver.control.sendMessage({{"inviteCast", "Hall"}});
    receiver.control.sendMessage({{"replyCastRequest", 1}});
    receiver.control.sendMessage({{"requestShareFile", "http://127.0.0.1/f.pdf"},
                                  {"name", "f.pdf"},
                                  {"mime", "application/pdf"}});
    // The three messages share one connection and are handled in the order sent. Once the file
    // offer, the last of them, is logged, the invitation and the reply must be there too.
    ASSERT_TRUE(test::waitUntil(
        [&] { return log.count("files.offer Board f.pdf http://127.0.0.1/f.pdf") == 1; }));
    EXPECT_EQ(log.count("moderator.invite Hall"), 1);
    EXPECT_EQ(log.count("moderator.reply 1"), 1);
    // Leaving cast mode 4 while waiting ends the waiting room.
    KavoraGlobal::setCastMode(4);
    KavoraGlobal::setIsWaitingRoomState(true);
    // The mode drops from 4 to 1 while the waiting flag is set, and the exit is recorded with
    // notice 0.
    receiver.control.sendMessage({{"replyHeartbeat", 2}, {"castMode", 1}});
    ASSERT_TRUE(test::waitUntil([&] { return log.count("moderator.exitWaitingRoom 0") == 1; }));
    KavoraGlobal::setIsWaitingRoomState(false);
}

// Follows the camera state through its values: -1 while the button is disabled, 0 when a camera is
// available, 1 while it is open, and -1 again when it goes away.
TEST_F(SessionScreen, TheCameraButtonAndTheBridgesStatus) {
    choose(0);
    start();
    EXPECT_EQ(screen->byomImageName(), "ic_camera_disable");
    EXPECT_FALSE(screen->connectSucceed_byomBtn()->isEnabled());
    EXPECT_EQ(KavoraGlobal::getByomState(), -1);
    ASSERT_EQ(byom.delegate, &screen->session());
    ByomStatus available{0, 1, 1, 1};
    // The test plays the bridge by calling its delegate, which is the session, so the button and
    // the state have changed when the call returns.
    byom.delegate->byomStatusChangedEvent(&available);
    EXPECT_EQ(screen->byomImageName(), "ic_camera_close");
    EXPECT_TRUE(screen->connectSucceed_byomBtn()->isEnabled());
    EXPECT_EQ(KavoraGlobal::getByomState(), 0);
    log.calls.clear();
    screen->connectSucceed_byomBtn()->click();
    EXPECT_EQ(log.calls, (QStringList{"byom.setupCam", "byom.open 1 1"}));
    EXPECT_EQ(screen->byomImageName(), "ic_camera_open");
    EXPECT_EQ(KavoraGlobal::getByomState(), 1);
    // The camera goes away while it runs: only the camera stops, then the quit request.
    log.calls.clear();
    // Differs from the first status only in the third value, the camera's. The second argument of
    // byom.close is therefore 0 here, where a full disconnect closes with 1 1.
    ByomStatus gone{0, 1, 0, 1};
    byom.delegate->byomStatusChangedEvent(&gone);
    EXPECT_EQ(log.calls, (QStringList{"byom.close 1 0", "byom.quit"}));
    EXPECT_FALSE(screen->connectSucceed_byomBtn()->isEnabled());
    EXPECT_EQ(KavoraGlobal::getByomState(), -1);
}

// The menu is opened by presses at two different points and must appear at the same place both
// times. Its entries are then triggered directly, to check what each one stores or calls.
TEST_F(SessionScreen, TheGearMenuOpensAtOnePlaceWithTheStoredStates) {
    choose(0);
    start();
    main.resize(800, 500);
    main.show();
    UserDefaults::standard().setString(kKavoraMacClientAutoAccept, "true");
    // Stored before the menu is opened, as the check marks are expected to show these values.
    settings::setKeepAspectValue(1);
    int posted = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        kCastRequestSetChange, nullptr, [&](const Notification&) { ++posted; });
    QPoint first;
    for (const QPoint at : {QPoint(1, 1), QPoint(26, 26)}) {
        QMouseEvent press(QEvent::MouseButtonPress, at, screen->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // Opening the menu does not block: the call returns with the menu up, so it can be
        // examined and closed here.
        screen->connectView_buttonExpand_mouseDownOperator(press);
        QMenu* menu = screen->setButtonMenu();
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->title(), "setButtonMenu");
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), 5);
        QMenu* castRequest = items[2]->menu();
        ASSERT_TRUE(castRequest);
        EXPECT_TRUE(castRequest->actions()[0]->isChecked());
        EXPECT_FALSE(castRequest->actions()[1]->isChecked());
        // The mark is the reverse of the stored value: 1 shows unchecked, and triggering the entry
        // later stores 0.
        EXPECT_FALSE(items[3]->isChecked());  // keep-aspect value 1
        if (first.isNull()) {
            first = menu->pos();
        } else {
            EXPECT_EQ(menu->pos(), first);
        }
        // The place is measured from the window's lower left: 18 in and 185 up, which is (18, 315)
        // at a height of 500.
        EXPECT_EQ(SettingsMenu::popUpPoint(screen.get()),
                  main.mapToGlobal(QPoint(18, main.height() - 185)));
        menu->close();
    }
    // The closed menu still exists, so its actions can be triggered without opening it again.
    QMenu* menu = screen->setButtonMenu();
    // Picking the second entry stores "false" and posts the change notification exactly once.
    menu->actions()[2]->menu()->actions()[1]->trigger();
    EXPECT_EQ(UserDefaults::standard().stringForKey(kKavoraMacClientAutoAccept), "false");
    EXPECT_EQ(posted, 1);
    menu->actions()[3]->trigger();
    EXPECT_EQ(settings::getKeepAspectValue(), 0);
    menu->actions()[0]->trigger();
    menu->actions()[4]->trigger();
    EXPECT_EQ(log.count("about"), 1);
    EXPECT_EQ(log.count("files.receiverLog"), 1);
    // The observer refers to the local posted, so it has to be removed before the test returns.
    NotificationCenter::defaultCenter().removeObserver(token);
}

// Picking a source updates the stored type, the button's text and the check marks together. The
// arrow check adds 1 because QRect::right() is x + width - 1: a button at 100 with width 80 has
// right() 179, so the arrow starts at 183, after a gap of 3.
TEST_F(SessionScreen, TheCastSourceMenuSetsTheSourceType) {
    choose(0);
    start();
    EXPECT_EQ(KavoraGlobal::getCastSourceType(), 0);
    screen->castSourceMenuItemAction(1);
    EXPECT_EQ(KavoraGlobal::getCastSourceType(), 1);
    EXPECT_EQ(screen->connectSucceed_castSourceButton()->text(), "Extended screen");
    // The list holds pointers to the menu's own actions, so the same entries show the new marks
    // after the switch back to 0.
    const QList<QAction*> items = screen->connectSucceed_castSourceMenu()->actions();
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());
    // The arrow follows the button.
    EXPECT_EQ(screen->connectSucceed_castSourceImgButton()->x(),
              screen->connectSucceed_castSourceButton()->geometry().right() + 1 + 3);
    screen->castSourceMenuItemAction(0);
    EXPECT_EQ(KavoraGlobal::getCastSourceType(), 0);
    EXPECT_TRUE(items[0]->isChecked());
}

// In the application the window shows already when the session screen loads.
TEST_F(SessionScreen, ItsControlsShowWhenItLoadsInAWindowThatShows) {
    choose(0);
    main.resize(800, 500);
    // Shown before start, the reverse of the gear menu test. Qt does not show a child by itself
    // when it is added to a parent that is already visible, so the screen has to be shown
    // explicitly.
    main.show();
    start();
    EXPECT_TRUE(screen->isVisible());
    EXPECT_TRUE(screen->connectSucceed_connectDeviceName()->isVisible());
    EXPECT_TRUE(screen->connectSucceed_disconnectButton()->isVisible());
}
