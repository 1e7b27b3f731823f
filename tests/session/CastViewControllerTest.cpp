// The casting screen offscreen: its controls reach the operator, pause waits for the window to
// go away, the camera button follows the bridge's state, the gear menu's keep-aspect item tells
// the cast, the receiver's keyboard requests, and the link quality on both screens.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

#include "core/AppNotifications.h"
#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "mirroring/RemoteController.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "rig/ProcessState.h"
#include "rig/SessionScreenRig.h"
#include "session/CastController.h"
#include "session/CastOperator.h"
#include "session/CastViewController.h"
#include "session/KeyboardReqWindow.h"
#include "support/TestUtil.h"
#include "widgets/FlatButton.h"
#include "widgets/KavoraGlobalWindows.h"
#include "widgets/PermissionUtils.h"
#include "widgets/PlainTextLabel.h"

using namespace kavora;

namespace {

// Each override appends one word to calls, so a single list comparison checks which controls were
// heard, how often and in what order.
struct RecordingOperator : CastOperator {
    void cast_disConnectOperator() override { calls << "disconnect"; }
    void cast_pauseCastOperator() override { calls << "pause"; }
    void cast_stopCastOperator() override { calls << "stop"; }
    void cast_fullScreenOperator() override { calls << "fullScreen"; }
    void cast_filrEdoreOperator() override { calls << "fileShare"; }
    void cast_byomBtnClickOperator() override { calls << "camera"; }
    QStringList calls;
};

// The log is a reference to the test's own list, because the fake itself is handed over in a
// unique_ptr and the test still has to read what happened. The showing flag must follow show and
// hide, or toggling could not alternate.
struct FakeKeyboard : KeyboardViewer {
    explicit FakeKeyboard(QStringList& log) : log(log) {}
    bool isAvailable() const override { return true; }
    bool isShowing() const override { return showing; }
    bool show() override {
        log << "keyboard.show";
        showing = true;
        return true;
    }
    void hide() override {
        log << "keyboard.hide";
        showing = false;
    }
    QStringList& log;
    bool showing = false;
};

// The keyboard pane of the settings shows the fake keyboard, as onboard's Show does.
struct KeyboardOpener : SettingsOpener {
    explicit KeyboardOpener(FakeKeyboard& keyboard) : keyboard(keyboard) {}
    bool canOpen(SettingsPane pane) const override { return pane == SettingsPane::KeyboardViewer; }
    bool open(SettingsPane pane) override { return canOpen(pane) && keyboard.show(); }
    FakeKeyboard& keyboard;
};

struct CastViewTest : ::testing::Test, private test::FreshProcessState {
    void SetUp() override {
        // The fallback of 5000 lies far beyond the spins of 60 used with it, so a pause that goes
        // out soon after a window was minimised was released by that window. The test about the
        // fallback lowers it to 80.
        Timings::current().pauseAfterMiniaturize = 20;
        Timings::current().pauseMiniaturizeFallback = 5000;
        // A stored "never show" answer would make the first keyboard request toggle the keyboard
        // instead of showing the tip.
        UserDefaults::standard().removeObjectForKey(QString::fromLatin1(kKvShowKbodTip));
        KavoraGlobal::setIsSupportMasterCon(true);
    }
    void TearDown() override {
        // The screen goes first, while the keyboard viewer and the settings opener are still
        // installed; the two null calls then take the test's fakes out.
        screen.reset();
        PermissionUtils::setKeyboardViewer(nullptr);
        PermissionUtils::setSettingsOpener(nullptr);
    }
    // Builds the screen from the global state of the moment, so a test sets KavoraGlobal first. A
    // second call constructs the new screen before the assignment destroys the old one, and
    // references from earlier calls must not be used afterwards.
    CastViewController& make() {
        screen = std::make_unique<CastViewController>(
            &op, SettingsMenu::Actions{{}, {}, [this] { op.calls << "log"; }, {}});
        return *screen;
    }
    RecordingOperator op;
    // Declared after op, so it is destroyed before the operator it points to.
    std::unique_ptr<CastViewController> screen;
};

}  // namespace

TEST_F(CastViewTest, EachControlGoesToItsOperator) {
    CastViewController& view = make();
    view.cast_stopButton()->click();
    view.cast_disconnectButton()->click();
    view.cast_fullScreenButton()->click();
    view.cast_filrEdoreButton()->click();
    // click() on a disabled button emits nothing, and whether this one is enabled depends on the
    // bridge's state. Enabling it by hand keeps the test independent of that state.
    view.cast_byomBtn()->setEnabled(true);
    view.cast_byomBtn()->click();
    EXPECT_EQ(op.calls, (QStringList{"stop", "disconnect", "fullScreen", "fileShare", "camera"}));
    view.setCastDelegate(nullptr);
    view.cast_byomBtn()->click();  // no delegate: nothing
    EXPECT_EQ(op.calls.size(), 5);
}

TEST_F(CastViewTest, APauseInTheWaitingRoomChangesNothingHere) {
    KavoraGlobal::setIsWaitingRoomState(true);
    CastViewController& view = make();
    const QString label = view.cast_imageViewLabel()->text();
    view.cast_pauseButton()->click();
    EXPECT_EQ(op.calls, QStringList{"pause"});  // the operator refuses with its tip
    EXPECT_FALSE(view.isPauseCast());
    EXPECT_FALSE(view.isClickPauseCast());
    EXPECT_FALSE(KavoraGlobal::getIsPauseCast());
    EXPECT_EQ(view.cast_imageViewLabel()->text(), label);
    EXPECT_EQ(view.pauseImageName(), "ic_share_pause_normal");
}

TEST_F(CastViewTest, APauseReachesTheOperatorOnlyAfterAWindowWasMinimised) {
    CastViewController& view = make();
    // The click works in two steps: flags, text and icon turn to paused at once, while the
    // operator's call is held back until a window has gone.
    view.cast_pauseButton()->click();
    EXPECT_TRUE(view.isPauseCast());
    EXPECT_TRUE(KavoraGlobal::getIsPauseCast());
    EXPECT_EQ(view.cast_imageViewLabel()->text(), localizedString("PauseCast_ImageViewLabel"));
    EXPECT_EQ(view.pauseImageName(), "ic_share_play_normal");
    // Three times the wait of 20 from SetUp. If that wait began at the click instead of at a
    // minimised window, the pause would show up here.
    test::spin(60);
    EXPECT_TRUE(op.calls.isEmpty());  // no main window here: nothing was minimised yet
    // The first minimised window of any kind lets the pause go out, once.
    QWidget other;
    other.show();
    other.showMinimized();
    ASSERT_TRUE(test::waitUntil([&] { return op.calls == QStringList{"pause"}; }));
    QWidget another;
    another.show();
    // The first window used up the held pause. A stray second call would matter, because the
    // operator has one method for pausing and resuming.
    another.showMinimized();
    test::spin(60);
    EXPECT_EQ(op.calls, QStringList{"pause"});
    // Resume goes out at the click.
    view.cast_pauseButton()->click();
    // Resuming goes through the same operator method, so the list holds the same word twice. There
    // is no window to wait for, hence no wait before the check.
    EXPECT_EQ(op.calls, (QStringList{"pause", "pause"}));
    EXPECT_FALSE(view.isPauseCast());
    EXPECT_FALSE(KavoraGlobal::getIsPauseCast());
    EXPECT_EQ(view.cast_imageViewLabel()->text(), localizedString("Cast_ImageViewLabel"));
    EXPECT_EQ(view.pauseImageName(), "ic_share_pause_normal");
}

TEST_F(CastViewTest, WithTheMainWindowThePauseFollowsItsMinimising) {
    QWidget window;
    window.show();
    KavoraGlobal::setOnlyWindow(&window);
    CastViewController& view = make();
    view.cast_pauseButton()->click();
    EXPECT_TRUE(window.isMinimized());
    EXPECT_TRUE(op.calls.isEmpty());  // not at the click: 0.2 s after the window went away
    ASSERT_TRUE(test::waitUntil([&] { return op.calls == QStringList{"pause"}; }));
}

TEST_F(CastViewTest, WhenNoWindowIsReportedMinimisedThePauseStillGoesOut) {
    // No window is minimised in this test, so the fallback alone can release the pause. With 80
    // set, the spin of 40 ends halfway and must find nothing; the later spin of 100 outlasts a
    // whole fallback and would catch a second call.
    Timings::current().pauseMiniaturizeFallback = 80;
    CastViewController& view = make();
    view.cast_pauseButton()->click();
    test::spin(40);
    EXPECT_TRUE(op.calls.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return op.calls == QStringList{"pause"}; }));
    test::spin(100);
    EXPECT_EQ(op.calls, QStringList{"pause"});
}

TEST_F(CastViewTest, TheCameraButtonFollowsTheBridgesState) {
    struct Case {
        std::int64_t state;
        const char* image;  // empty: as the layout has it
        bool enabled;
    };
    const Case cases[] = {
        {1, "ic_camera_open", true},
        {0, "ic_camera_close", true},
        {-1, "ic_camera_disable", false},
        {5, "", true},  // any other value leaves the button alone
        {2, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // The state is set before the screen is built, and each row gets a new screen. With one
        // shared screen, the image of an earlier row could remain where 5 and 2 expect an empty
        // name.
        KavoraGlobal::setByomState(c.state);
        CastViewController& view = make();
        EXPECT_EQ(view.byomImageName(), c.image);
        EXPECT_EQ(view.cast_byomBtn()->isEnabled(), c.enabled);
    }
}

TEST_F(CastViewTest, TheSettingsMenusKeepAspectItemAlsoTellsTheCast) {
    QWidget window;
    window.resize(860, 630);
    CastViewController& view = make();
    view.setParent(&window);
    window.show();
    int aspectChanges = 0, atCasting = 0;
    QObject observer;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(kMaintainAspectRatioSetChange, &observer,
                       [&](const Notification&) { ++aspectChanges; });
    center.addObserver(kChangeAspectAtCasting, &observer,
                       [&](const Notification&) { ++atCasting; });
    EXPECT_EQ(view.cast_setButton()->identifier(), "castViewSetButton");
    // The handler is called directly with a made-up left press. It returns while the menu still
    // exists, which is why its actions can be searched and triggered below.
    view.castView_buttonExpand_mouseDownOperator(
        QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier));
    ASSERT_NE(view.setButtonMenu(), nullptr);
    QAction* aspect = nullptr;
    QAction* logItem = nullptr;
    // Items are found by their localized text, so the test does not depend on their order. The
    // checks after the loop stop it before trigger() on a null action.
    for (QAction* a : view.setButtonMenu()->actions()) {
        if (a->text() == localizedString("KavoraMenuItem_MaintainAspectRatio")) aspect = a;
        if (a->text() == localizedString("KavoraMenuItem_Log")) logItem = a;
    }
    ASSERT_NE(aspect, nullptr);
    ASSERT_NE(logItem, nullptr);
    aspect->trigger();
    EXPECT_EQ(aspectChanges, 1);
    EXPECT_EQ(atCasting, 1);
    logItem->trigger();
    EXPECT_EQ(op.calls, QStringList{"log"});  // the session's Log item: the receiver's log
    view.setButtonMenu()->close();
    // The window is a local and would delete its children at the end of the test, after which
    // TearDown would delete the view again through screen. Detaching leaves the unique_ptr as the
    // one owner.
    view.setParent(nullptr);
    center.removeObserver(&observer);
}

TEST_F(CastViewTest, TheFullScreenControlByTheReceiversValuesAndTheWaitingRoom) {
    CastViewController& view = make();
    // isHidden() is asked rather than isVisible(), because the screen itself is not shown here and
    // isVisible() would be false for its children in any case.
    EXPECT_FALSE(view.cast_fullScreenButton()->isHidden());
    view.setFullScreenState(2);
    EXPECT_EQ(view.fullScreenImageName(), "ic_cancel_fullscreen");
    EXPECT_EQ(view.cast_fullScreenLabel()->text(),
              localizedString("ConnectSucceed_CancelFullScreenLabel"));
    view.setFullScreenState(1);
    EXPECT_EQ(view.fullScreenImageName(), "ic_fullscreen");
    view.setWaitingRoom(true);
    EXPECT_FALSE(view.cast_waitingRoomTips()->isHidden());
    EXPECT_TRUE(view.cast_fullScreenButton()->isHidden());
    view.setWaitingRoom(false);
    EXPECT_TRUE(view.cast_waitingRoomTips()->isHidden());
    EXPECT_FALSE(view.cast_fullScreenLabel()->isHidden());
    view.setMultiScreen(1);
    EXPECT_TRUE(view.cast_fullScreenButton()->isHidden());
    view.setMultiScreen(0);
    EXPECT_FALSE(view.cast_fullScreenButton()->isHidden());

    // Hidden from the start for several screens and for receivers without master control.
    KavoraGlobal::setMultiScreen(1);
    // make() replaces the screen, so view refers to a destroyed object from here on and the check
    // uses the returned reference.
    EXPECT_TRUE(make().cast_fullScreenButton()->isHidden());
    // Back to 0, so that the hidden label on the next screen can come from the missing master
    // control alone.
    KavoraGlobal::setMultiScreen(0);
    KavoraGlobal::setIsSupportMasterCon(false);
    EXPECT_TRUE(make().cast_fullScreenLabel()->isHidden());
}

TEST_F(CastViewTest, AReceiverReachedByAddressWithoutANameShowsOnlyItsAddress) {
    auto device = std::make_shared<Device>();
    device->setMHostIp("127.0.0.9");
    device->setMDevicename(" ");
    KavoraGlobal::setChoseDevice(device);
    KavoraGlobal::setIsConnectByIp(true);
    CastViewController& view = make();
    EXPECT_TRUE(view.cast_connectDeviceName()->isHidden());
    EXPECT_EQ(view.cast_connectDeviceIp()->text(), "127.0.0.9");
    // Measured from designOrigin(), so the check holds wherever the layout starts: an origin at x
    // 40 would put the address at 160.
    EXPECT_EQ(view.cast_connectDeviceIp()->x(), view.designOrigin().x() + 120);
}

TEST_F(CastViewTest, TheReceiversKeyboardRequests) {
    QStringList log;
    auto keyboard = std::make_unique<FakeKeyboard>(log);
    // Taken before the unique_ptr is moved away; the object stays where it is, so the reference
    // remains good. The opener gets the same fake, so both routes share one log and one flag.
    FakeKeyboard& fake = *keyboard;
    PermissionUtils::setKeyboardViewer(std::move(keyboard));
    PermissionUtils::setSettingsOpener(std::make_unique<KeyboardOpener>(fake));
    CastViewController& view = make();
    auto request = [] { NotificationCenter::defaultCenter().post(kToggleKeyboardViewer); };

    // Never answered: every request shows the tip, made anew.
    request();
    ASSERT_NE(view.keybodWindows(), nullptr);
    KeyboardReqWindow* first = view.keybodWindows();
    EXPECT_TRUE(first->isVisible());
    first->btnClose()->click();  // Cancel stores nothing
    request();
    EXPECT_TRUE(view.keybodWindows()->isVisible());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(UserDefaults::standard().hasStoredValue(QString::fromLatin1(kKvShowKbodTip)));
    // Open without the box: the keyboard opens, the tip comes again next time.
    view.keybodWindows()->btnOpen()->click();
    EXPECT_EQ(log, QStringList{"keyboard.show"});
    EXPECT_EQ(UserDefaults::standard().integerForKey(QString::fromLatin1(kKvShowKbodTip)), 0);
    EXPECT_FALSE(view.keybodWindows()->isVisible());
    // Plays the keyboard being closed by other means: the flag drops without a keyboard.hide in
    // the log.
    fake.showing = false;
    request();
    ASSERT_TRUE(view.keybodWindows()->isVisible());
    // "Never show": from now on the requests toggle the keyboard.
    view.keybodWindows()->cbShow()->setChecked(true);
    view.keybodWindows()->btnOpen()->click();
    EXPECT_EQ(UserDefaults::standard().integerForKey(QString::fromLatin1(kKvShowKbodTip)), 1);
    log.clear();
    // Open has just shown the keyboard, so the first request hides it, the second shows it and the
    // third hides it again. The log was cleared to keep the show made by Open out of the list.
    request();
    request();
    request();
    EXPECT_EQ(log, (QStringList{"keyboard.hide", "keyboard.show", "keyboard.hide"}));
    EXPECT_FALSE(view.keybodWindows()->isVisible());
}

// A session with the application's own cast part: the link-quality icon of every ping reaches
// the session screen and the casting screen alike.
namespace {

// Works without a network: set-up reports success inside the call, and starting delivers one reply
// inside the call too. Host and delegate therefore have to be set before startPinging(); with no
// delegate, starting is silent.
class OneReplyEchoClient : public IcmpEchoClient {
public:
    explicit OneReplyEchoClient(double rtt) : rtt_(rtt) {}
    void setHost(const QString& host) override { host_ = host; }
    void setTimeout(double) override {}
    void setPingPeriod(double) override {}
    void setDelegate(IcmpEchoClientDelegate* d) override { delegate_ = d; }
    void setupWithBlock(std::function<void(bool, const QString&)> done) override {
        done(true, QString());
    }
    void startPinging() override {
        if (delegate_) delegate_->pingDidReceiveReplyWithSummary({host_, 1, rtt_});
    }
    void stop() override { delegate_ = nullptr; }

private:
    double rtt_;
    QString host_;
    IcmpEchoClientDelegate* delegate_ = nullptr;
};

}  // namespace

TEST(CastViewInSession, ALinkQualityChangeShowsOnBothScreens) {
    test::SessionScreenRig rig;
    rig.choose(test::SessionScreenRig::kMasterControl);
    KavoraGlobal::setIsWindowReceiver(true);
    SessionServices services;
    services.byom = &rig.byom;
    services.makePingClient = [] { return std::make_unique<OneReplyEchoClient>(0.150); };
    KavoraGlobal::setIsConnecting(true);
    rig.screen = std::make_unique<ConnectSucceedViewController>(services);
    rig.pages->addWidget(rig.screen.get());
    rig.screen->session().castControl().createCastViewController();  // as the Cast button does
    rig.screen->viewDidLoad();
    // services.castControl was left unset, so the session has its own CastController. With a
    // recording part in its place this static_cast would be wrong.
    auto& cast = static_cast<CastController&>(rig.screen->session().castControl());
    ASSERT_NE(cast.castViewController(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return rig.screen->signalImageName() == "ic_signal_red"; }));
    // There is no second wait: once the session screen has the red icon, the casting screen must
    // have it as well.
    EXPECT_EQ(cast.castViewController()->signalImageName(), "ic_signal_red");
    // A casting screen made afterwards starts with the icon last shown.
    cast.createCastViewController();
    EXPECT_EQ(cast.castViewController()->signalImageName(), "ic_signal_red");
    rig.screen->cast_disConnectOperator();
}
