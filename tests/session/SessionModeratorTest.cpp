// The moderator's rules in a running session against the fake receiver's session-control port:
// requests and their answers, the time limit and the user's withdrawal, invitations, the waiting
// room and the safe-mode refusal. The view and the other parts record what they are asked.
#include <QElapsedTimer>
#include <QJsonObject>

#include "core/KavoraGlobal.h"
#include "core/UserDefaultsKeys.h"
#include "fakereceiver/FakeSessionControlPort.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "rig/SessionScreenRig.h"
#include "session/ConnectedSession.h"
#include "session/SessionModerator.h"
#include "session/SessionTestUtil.h"
#include "widgets/FlatButton.h"
#include "widgets/MasterControlRequestWindowController.h"
#include "widgets/WidgetNotifications.h"

using namespace kavora;
using fake::FakeSessionControlPort;

namespace {

// Stands in for the buttons of the tip and of the request window, which report a click by a
// notification's name alone.
void post(const char* name) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
}

// The fixture runs a real session against a fake port. The view and the parts given to the session
// write into one log, so a test can check what was called, how often and in which order across all
// of them.
struct SessionModeratorTest : test::SessionFixture {
    void SetUp() override {
        SessionFixture::SetUp();
        // Port 0 lets the system pick a free port, so the port number can be read only after
        // listening has succeeded.
        ASSERT_TRUE(control.listen("127.0.0.1", 0));
        receivers = {&control};
        NetworkPorts::current().sessionControl = control.port();
        // The channel reads once for every line it writes: the heartbeat keeps it reading.
        Timings::current().sessionHeartbeat = 20;
        // The limit is in milliseconds and short, so that tests can sit it out. Tests in which an
        // answer has to come first raise it themselves.
        Timings::current().byomStopDelay = 20;
        Timings::current().interactionTipTimeout = 80;
        KavoraGlobal::createPingQueue();
        KavoraGlobal::setIsWindowReceiver(true);  // no direct-cast channel
    }
    // Takes down in the reverse order of SetUp(): the session goes before the queues are released,
    // and the base fixture comes last.
    void TearDown() override {
        session.reset();
        KavoraGlobal::releaseQueues();
        SessionFixture::TearDown();
    }
    // A session whose receiver has the session-control channel (or not), with the real moderator.
    void start(bool sessionControl = true) {
        // Bit 20 of the server features is what tells the session that the receiver has the
        // session-control channel; with 0 the session runs without it.
        auto device = std::make_shared<Device>();
        device->setMHostIp("127.0.0.1");
        device->setMServer_features(sessionControl ? 1 << 20 : 0);
        KavoraGlobal::setChoseDevice(device);
        SessionServices services;
        services.castControl = [this](ConnectedSession&) {
            // The session owns the recorder. The test keeps a plain pointer to steer it, valid
            // only as long as the session lives.
            auto made = std::make_unique<test::RecordingCast>(log);
            cast = made.get();
            return made;
        };
        services.authorization = [this](ConnectedSession&) {
            return std::make_unique<test::RecordingAuthorization>(log);
        };
        services.fileSharing = [this](ConnectedSession&) {
            return std::make_unique<test::RecordingFiles>(log);
        };
        services.byom = &byom;
        // There is no session yet, so this call only sets what the port will answer: castMode 1
        // and mirrorMode 1 from the first heartbeat on.
        if (sessionControl) rules(1);
        session = std::make_unique<ConnectedSession>(view, services);
        session->start();
        // Two received lines show that the channel is up before the test goes on.
        if (sessionControl) {
            ASSERT_TRUE(test::waitUntil([&] { return control.received().size() >= 2; }));
        }
        // Drops what starting the session logged, so that the counts in the tests begin at zero.
        log.calls.clear();
    }
    // The receiver's rules, as its heartbeat answers carry them; once they have arrived.
    void rules(int castMode, int mirrorMode = 1) {
        FakeSessionControlPort::HeartbeatReply values;
        values.castMode = castMode;
        values.mirrorMode = mirrorMode;
        control.replyHeartbeat(FakeSessionControlPort::HeartbeatMode::Answer, values);
        // Without a session nobody takes the values over, and waiting for them would fail. With
        // one, the wait makes sure that a click right after rules() is judged by the new modes.
        if (!session) return;
        ASSERT_TRUE(test::waitUntil([&] {
            return KavoraGlobal::getCastMode() == castMode &&
                   KavoraGlobal::getMirrorMode() == mirrorMode;
        }));
    }
    // The static_cast is unchecked. It holds because start() puts no moderator of its own into the
    // services.
    SessionModerator& moderator() { return static_cast<SessionModerator&>(session->moderator()); }
    qsizetype sent(const char* key) const { return control.receivedWithKey(key).size(); }
    // The codes in order of arrival. As the tests below show, 1 accepts, 0 refuses and 2 says that
    // the time limit passed.
    QList<std::int64_t> invitationAnswers() const {
        QList<std::int64_t> out;
        for (const QJsonObject& o : control.receivedWithKey("replyCastInvite"))
            out << o.value("replyCastInvite").toInteger();
        return out;
    }
    // The setting is stored as a string, not as a bool, so a test can also store a value that is
    // neither "true" nor "false".
    void setAutoAccept(const char* value) {
        UserDefaults::standard().setString(QString::fromLatin1(kKavoraMacClientAutoAccept),
                                           QString::fromLatin1(value));
    }
    // Longer than every time limit of the test.
    void outwait() { test::spin(static_cast<int>(3 * Timings::current().interactionTipTimeout)); }

    FakeSessionControlPort control;
    // Must stay above view and byom, which are built with a reference to it.
    test::CallLog log;
    test::RecordingSessionView view{log};
    test::RecordingByom byom{log};
    // Null until the session asks for its cast control, so tests set its fields only after
    // start().
    test::RecordingCast* cast = nullptr;
    std::unique_ptr<ConnectedSession> session;
};

}  // namespace

TEST_F(SessionModeratorTest, AnApprovedRequestRunsItsAction) {
    // requestCast is the number the request must carry: 7 for the cast and for the file share, 9
    // for the preview. The identifier names the tip shown while waiting, and the action is the log
    // entry that proves the approval was carried out.
    struct Case {
        const char* name;
        void (*click)(ConnectedSession&);
        int castMode, mirrorMode;
        int requestCast;
        const char* identifier;
        const char* action;
    };
    const Case cases[] = {
        {"cast at castMode 2",
         [](ConnectedSession& s) { s.connectSucceed_castButtonClickAction(); }, 2, 1, 7,
         "cast_initiativeRequest", "cast.start 1"},
        {"preview at mirrorMode 3",
         [](ConnectedSession& s) { s.connectSucceed_ifpButtonClickAction(); }, 1, 3, 9,
         "ifp_initiativeRequest", "cast.startIfp"},
        {"file share at castMode 2", [](ConnectedSession& s) { s.filrEdoreButtonClickPack(); }, 2,
         1, 7, "filrEdore_initiativeRequest", "files.share"},
    };
    // From here on the port answers each request by itself with 1, the approval.
    control.answerCastRequests(1);
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.calls.clear();
        // The port keeps its requests over the whole loop, so each case compares with the count
        // before it: the third starts with two and must end with three.
        const QList<QJsonObject> before = control.receivedWithKey("requestCast");
        rules(c.castMode, c.mirrorMode);
        c.click(*session);
        // The tip appears within the click, before the receiver's answer can be read.
        EXPECT_EQ(view.tipId, c.identifier);
        ASSERT_TRUE(test::waitUntil([&] { return log.count(c.action) == 1; }));
        const QList<QJsonObject> requests = control.receivedWithKey("requestCast");
        ASSERT_EQ(requests.size(), before.size() + 1);
        EXPECT_EQ(requests.last().value("requestCast").toInt(), c.requestCast);
        // Approval closes the tip but leaves its id in the recording view. A time-out would
        // replace that id with another, which is what the check after the wait looks for.
        EXPECT_FALSE(view.tipVisible);
        // The approval stopped the time limit: no time-out tip follows.
        outwait();
        EXPECT_EQ(view.tipId, c.identifier);
        view.closeTipWindow();
    }
}

TEST_F(SessionModeratorTest, RejectionsAndTimeOutsOfTheReceiverShowTheirTips) {
    start();
    // Long enough that the answer always comes first.
    Timings::current().interactionTipTimeout = 2000;
    rules(2);
    // Answer 0 shows the rejection and 2 the time-out. Answer 5 brings no tip of its own, so the
    // last one shown is still that of the request.
    struct Case {
        int value;
        const char* tip;  // of the last tip shown afterwards
    };
    const Case cases[] = {{0, "cast_rejected"}, {2, "cast_timeout"}, {5, "cast_initiativeRequest"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        view.closeTipWindow();
        session->connectSucceed_castButtonClickAction();
        // The wait below ends when the timer is inactive, so it would prove nothing if the timer
        // had not been running first.
        ASSERT_TRUE(session->interactionTipWindowTimer().isActive());
        control.replyCastRequest(c.value);
        // Every answer stops the time limit.
        ASSERT_TRUE(
            test::waitUntil([&] { return !session->interactionTipWindowTimer().isActive(); }));
        EXPECT_EQ(view.tipId, c.tip);
    }
    // Neither the two refusals nor the unknown answer 5 may start a cast.
    EXPECT_EQ(log.count("cast.start 1"), 0);
}

TEST_F(SessionModeratorTest, WithoutAnAnswerTheTipTimesOutAfterTheLimit) {
    start();
    rules(2);
    // Started before the click, so the measured time includes the whole limit and cannot come out
    // shorter than it.
    QElapsedTimer clock;
    clock.start();
    session->connectSucceed_castButtonClickAction();
    ASSERT_TRUE(test::waitUntil([&] { return view.tipId == "cast_timeout"; }));
    EXPECT_GE(clock.elapsed(), Timings::current().interactionTipTimeout);
    EXPECT_EQ(view.tipText, "Master_Timeout");
    EXPECT_EQ(sent("requestCast"), 1);
    EXPECT_EQ(sent("cancelCastRequest"), 0);  // nothing is sent at the time-out
}

TEST_F(SessionModeratorTest, CancelSendsOneWithdrawalAndALateApprovalIsDropped) {
    start();
    rules(2);
    session->connectSucceed_castButtonClickAction();
    ASSERT_EQ(view.tipId, "cast_initiativeRequest");
    post(kIniativeCancelRequestCast);  // the tip's button, which also closes the tip
    view.closeTipWindow();
    ASSERT_TRUE(test::waitUntil([&] { return sent("cancelCastRequest") == 1; }));
    // The withdrawal leaves a flag for this kind of request, which stays until the receiver's next
    // answer to it.
    EXPECT_TRUE(moderator().isCancelled(ModeratorRequest::Cast));
    outwait();
    EXPECT_EQ(view.tipId, "cast_initiativeRequest");  // no time-out tip
    // This approval crossed with the withdrawal. It is used up by clearing the flag and starts
    // nothing; the cleared flag also shows that the answer was handled, so the count of starts can
    // be checked then.
    control.replyCastRequest(1);
    ASSERT_TRUE(test::waitUntil([&] { return !moderator().isCancelled(ModeratorRequest::Cast); }));
    EXPECT_EQ(log.count("cast.start 1"), 0);
    EXPECT_EQ(sent("cancelCastRequest"), 1);
    // The answer cleared the flag: the next request is approved as usual.
    session->connectSucceed_castButtonClickAction();
    control.replyCastRequest(1);
    ASSERT_TRUE(test::waitUntil([&] { return log.count("cast.start 1") == 1; }));
}

TEST_F(SessionModeratorTest,
       WithoutTheChannelCancelsStopTheAuthorizationButFullScreenSendsItsCancel) {
    // No feature bit, so start() sets no rules and waits for no lines from the port.
    start(false);
    // Each kind of request has its own cancel notification, and the number in the log entry tells
    // which authorization was stopped: 1 for the cast, 2 for the preview, 3 for the file share.
    struct Case {
        const char* notification;
        const char* identifier;
        const char* call;  // none: cancelCastRequest
    };
    const Case cases[] = {
        {kIniativeCancelRequestCast, kCastInitiativeRequest, "auth.stop 1"},
        {kIniativeCancelRequestIfp, kIfpInitiativeRequest, "auth.stop 2"},
        {kIniativeCancelRequestFilrEdore, kFilrEdoreInitiativeRequest, "auth.stop 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        // Shows the tip directly instead of clicking, so the only call under test is the one made
        // by the cancel.
        session->showRequestTip(QString::fromLatin1(c.identifier));
        post(c.notification);
        EXPECT_EQ(log.count(c.call), 1);
    }
    // Without the channel a time-out shows the authorization's tip, whatever the kind.
    session->showRequestTip(QString::fromLatin1(kIfpInitiativeRequest));
    ASSERT_TRUE(test::waitUntil([&] { return view.tipId == "v3_auth_timeout"; }));
    // The log is not cleared after the loop, so this one entry is the preview's cancel from above.
    // The time-out added no second stop.
    EXPECT_EQ(log.count("auth.stop 2"), 1);
}

TEST_F(SessionModeratorTest, InvitationsByAutoAcceptAndTheUsersAnswer) {
    enum class Then { Confirm, Cancel, Wait, Withdraw };
    // The answers are the codes this one invitation must bring, with an empty list for none. The
    // last two fields say whether a cast starts and whether the request window is shown.
    struct Case {
        const char* autoAccept;
        Then then;
        QList<std::int64_t> answers;
        bool casts;
        bool window;
    };
    // With "true" the invitation is accepted at once, so all that follows changes nothing. With
    // "false" the user decides: confirming sends 1, cancelling 0, waiting 2, and a withdrawn
    // invitation gets no answer. Any other value leads to no window, no answer and no cast.
    const Case cases[] = {
        {"true", Then::Confirm, {1}, true, false},  {"true", Then::Cancel, {1}, true, false},
        {"true", Then::Wait, {1}, true, false},     {"true", Then::Withdraw, {1}, true, false},
        {"false", Then::Confirm, {1}, true, true},  {"false", Then::Cancel, {0}, false, true},
        {"false", Then::Wait, {2}, false, true},    {"false", Then::Withdraw, {}, false, true},
        {"maybe", Then::Confirm, {}, false, false}, {"maybe", Then::Wait, {}, false, false},
    };
    start();
    // Long enough that the user's answer always comes first.
    Timings::current().interactionTipTimeout = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.autoAccept << " " << static_cast<int>(c.then));
        setAutoAccept(c.autoAccept);
        log.calls.clear();
        // Answers pile up over the loop, so only those after this count belong to the case. The
        // first "false" case, for instance, starts at 4.
        const qsizetype answersBefore = invitationAnswers().size();
        control.inviteCast(QStringLiteral("Teacher"));
        // Each setting has its own sign that the invitation was handled: a started cast or a
        // visible window. The remaining value gives no sign, so it gets a fixed time.
        if (QString(c.autoAccept) == "true") {
            ASSERT_TRUE(test::waitUntil([&] { return log.count("cast.start 1") == 1; }));
        } else if (c.window) {
            ASSERT_TRUE(test::waitUntil([&] { return view.requestVisible; }));
        } else {
            test::spin(100);
        }
        EXPECT_EQ(log.count("view.request cast_serverInviteCast"), c.window ? 1 : 0);
        // What the user does, as the request window reports it.
        switch (c.then) {
            case Then::Confirm:
                if (c.window) post(kConfirmInviteCast);
                break;
            case Then::Cancel:
                if (c.window) post(kCancelInviteCast);
                break;
            case Then::Wait:
                break;
            case Then::Withdraw:
                control.cancelCastInvite();
                break;
        }
        // Waits 600 ms against a limit of 200. In the Wait cases with a window the limit itself
        // sends the 2; in the others a late extra answer would make the count too high and fail
        // the wait below.
        outwait();
        ASSERT_TRUE(test::waitUntil(
            [&] { return invitationAnswers().size() == answersBefore + c.answers.size(); }));
        EXPECT_EQ(invitationAnswers().mid(answersBefore), c.answers);
        EXPECT_EQ(log.count("cast.start 1"), c.casts ? 1 : 0);
        // Nobody clicked here, so the moderator itself has to close the window and give its
        // buttons their usual titles back.
        if (c.window && (c.then == Then::Wait || c.then == Then::Withdraw)) {
            EXPECT_FALSE(view.requestVisible);
            EXPECT_EQ(log.count("view.restoreRequestTitles"), 1);
        }
        EXPECT_EQ(session->isInviteCast(), c.casts);
        // An accepted invitation leaves this mark set, and the view keeps the last request's id
        // after closing. Both are cleared so that the next case does not see them.
        session->setIsInviteCast(false);
        view.closeRequestWindow();
        view.requestId.clear();
    }
}

TEST_F(SessionModeratorTest, TheInvitationsTextFillsThePlaceholderAsItStands) {
    setAutoAccept("false");
    start();
    // The name itself looks like a placeholder, a number format and markup. It must be put into
    // the text once, without being formatted or replaced again.
    control.inviteCast(QStringLiteral("%@ 100%d <b>x</b>"));
    ASSERT_TRUE(test::waitUntil([&] { return view.requestVisible; }));
    EXPECT_TRUE(view.requestText.contains("%@ 100%d <b>x</b>")) << view.requestText.toStdString();
    EXPECT_EQ(view.requestId, "cast_serverInviteCast");
}

TEST_F(SessionModeratorTest, AnInvitationWithoutScreenCaptureIsRefused) {
    setAutoAccept("true");
    start();
    // Set after start(), which creates the cast control. The refusal, 0, goes out although
    // invitations are accepted automatically.
    cast->mayRecord = false;
    control.inviteCast(QStringLiteral("Teacher"));
    ASSERT_TRUE(test::waitUntil([&] { return invitationAnswers() == QList<std::int64_t>{0}; }));
    EXPECT_EQ(log.count("cast.start 1"), 0);
}

TEST_F(SessionModeratorTest, AnUnansweredInvitationIsNotAnsweredWhileACastRuns) {
    setAutoAccept("false");
    start();
    control.inviteCast(QStringLiteral("Teacher"));
    ASSERT_TRUE(test::waitUntil([&] { return view.requestVisible; }));
    // Changes the state while the question is still open. When the limit passes, the window closes
    // as usual, but the 2 that would otherwise follow is held back because a cast is running.
    cast->mirroring = true;  // the receiver's own start command came meanwhile
    outwait();
    EXPECT_FALSE(view.requestVisible);
    EXPECT_TRUE(invitationAnswers().isEmpty());
}

TEST_F(SessionModeratorTest, ATipOverTheInvitationLeavesItsTimerToAnswer) {
    setAutoAccept("false");
    start();
    control.inviteCast(QStringLiteral("Teacher"));
    ASSERT_TRUE(test::waitUntil([&] { return view.requestVisible; }));
    // A warning takes the place of the request window, so the user can no longer answer. The
    // invitation's timer has to run on, or the receiver would get no answer at all; here it sends
    // 2 when the limit passes.
    session->creatWarnWindow("Master_Forbid", "ConfirmButton", "cast_forbid");
    EXPECT_FALSE(view.requestVisible);
    ASSERT_TRUE(test::waitUntil([&] { return invitationAnswers() == QList<std::int64_t>{2}; }));
}

TEST_F(SessionModeratorTest, TheWaitingRoomSendsOneExitWaitWhenLeftAndNoneWhenACastStarts) {
    start();
    // At castMode 4 a click on the cast button leads into the waiting room, though the request is
    // still sent to the receiver.
    rules(4);
    session->connectSucceed_castButtonClickAction();
    EXPECT_TRUE(KavoraGlobal::getIsWaitingRoomState());
    // Compares everything logged from the cast view on, so the view must come first, the waiting
    // room right after it and nothing else behind them.
    EXPECT_EQ(log.calls.mid(log.calls.indexOf("cast.showCastView")),
              (QStringList{"cast.showCastView", "cast.waitingRoom 1"}));
    ASSERT_TRUE(test::waitUntil([&] { return sent("requestCast") == 1; }));
    // The receiver leaves castMode 4: the sender leaves the room and tells it so, once.
    rules(1);
    ASSERT_TRUE(test::waitUntil([&] { return sent("exitWait") == 1; }));
    EXPECT_FALSE(KavoraGlobal::getIsWaitingRoomState());
    EXPECT_EQ(log.count("view.session"), 1);
    // Several heartbeats, 20 ms apart, pass in this time. Each answer again lacks castMode 4, but
    // the room has already been left, so no further exitWait may go out.
    test::spin(100);  // more answers without castMode 4
    EXPECT_EQ(sent("exitWait"), 1);

    // Admitted: a cast that starts leaves the room silently (as cast control does).
    rules(4);
    session->connectSucceed_castButtonClickAction();
    ASSERT_TRUE(KavoraGlobal::getIsWaitingRoomState());
    // The room is left here before the receiver changes its mode. When castMode 1 arrives
    // afterwards there is no room left to leave, and exitWait stays at the one from the first
    // visit.
    session->moderator().updateWaitingRoomRelateUI(false);
    session->moderator().exitWaitingRoomStatePack(1);
    EXPECT_FALSE(KavoraGlobal::getIsWaitingRoomState());
    rules(1);
    test::spin(100);
    EXPECT_EQ(sent("exitWait"), 1);
    // The log has run since start(), so this counts both visits to the room together.
    EXPECT_EQ(log.count("cast.waitingRoom 0"), 1);
}

TEST_F(SessionModeratorTest, TheSafeModeRefusalClosesAnOpenPreview) {
    start();
    // Only value 0 for castType 9 with an open preview is a refusal to show. Each of the other
    // rows changes exactly one of these three and must show no tip.
    struct Case {
        int value, castType;
        bool previewOpen;
        bool refused;
    };
    const Case cases[] = {
        {0, 9, true, true},
        {1, 9, true, false},
        {0, 7, true, false},
        {0, 9, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.castType << " " << c.previewOpen);
        // The rejection tip marks the end of every case, so its earlier entry has to go or the
        // wait below would never see a count of exactly one.
        log.calls.clear();
        KavoraGlobal::setIsHostPreview(c.previewOpen);
        control.replySafeModeCastRequest(c.value, c.castType);
        control.replyCastRequest(0);  // its tip marks that the message before was handled
        ASSERT_TRUE(test::waitUntil([&] { return log.count("view.tip cast_rejected") == 1; }));
        EXPECT_EQ(log.count("view.tip safeMode_ifpDeny"), c.refused ? 1 : 0);
    }
    // The preview flag is global, so it is put back whatever the last case left in it.
    KavoraGlobal::setIsHostPreview(false);
}

TEST(MasterControlRequestWindow, OnlyAnInvitationIsAnsweredAndItsTitlesComeBack) {
    // The real window, shared by the whole process, is tested here without a session; only its
    // notifications tell what was clicked.
    MasterControlRequestWindowController* window =
        MasterControlRequestWindowController::sharedInteractionTipWindow();
    int confirms = 0, cancels = 0;
    // Serves as the key under which both handlers are registered, so that one call can remove them
    // together.
    QObject observer;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(kConfirmInviteCast, &observer, [&](const Notification&) { ++confirms; });
    center.addObserver(kCancelInviteCast, &observer, [&](const Notification&) { ++cancels; });

    window->creatRequestWindow("Join?", kCastServerInviteCast);
    EXPECT_TRUE(window->isVisible());
    // An invitation gives the buttons titles of their own, which stay until restoreButtonTitles()
    // is called.
    EXPECT_EQ(window->masterConReq_confirmButton()->title(), "Cast Now");
    EXPECT_EQ(window->masterConReq_cancelButton()->title(), "Not Now");
    window->masterConReq_confirmButton()->click();
    EXPECT_FALSE(window->isVisible());
    window->creatRequestWindow("Join?", kCastServerInviteCast);
    window->masterConReq_cancelButton()->click();
    // Two openings and two clicks give one notification each: hiding the window after a click does
    // not report a cancel as well.
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(cancels, 1);

    window->restoreButtonTitles();
    EXPECT_EQ(window->masterConReq_confirmButton()->title(), "OK");
    // With an identifier other than the invitation's, the click still closes the window but posts
    // nothing, so the count of confirmations stays at 1.
    window->creatRequestWindow("Something else", "other_request");
    window->masterConReq_confirmButton()->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(confirms, 1);
    // The handlers refer to the local counters, so they must be gone from the shared center before
    // the test returns.
    center.removeObserver(&observer);
}
