/*
 * Checks the permission and consent questions with recorded settings panes and fixed display
 * answers, and the X display checks against private Xvfb servers. PermissionUtils holds the
 * settings opener and the display capabilities, KavoraGlobal the chosen receiver and UserDefaults
 * the consent; the question windows are shared by the whole process. A test therefore sets what it
 * needs before it asks for a window, and puts the opener, capabilities or receiver back to null at
 * its end. The location status is process-wide as well, so the order of the location tests decides
 * whether the second one can run.
 */
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "WidgetTestUtil.h"
#include "core/KVLocationServer.h"
#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/TestUtil.h"
#include "widgets/FlatButton.h"
#include "widgets/GetPermissionWindowController.h"
#include "widgets/LocationTipsWinController.h"
#include "widgets/PermissionUtils.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/PromptWindow.h"
#include "widgets/RemoteControlConsentWindowController.h"

using namespace kavora;

namespace {

// The opener is moved into PermissionUtils, so the list of panes sits behind a shared_ptr: a test
// copies the pointer first and can still read the list afterwards. open() records the pane even
// when available is false.
struct RecordingOpener : SettingsOpener {
    std::shared_ptr<std::vector<SettingsPane>> opened =
        std::make_shared<std::vector<SettingsPane>>();
    bool available = true;
    bool canOpen(SettingsPane) const override { return available; }
    bool open(SettingsPane pane) override {
        opened->push_back(pane);
        return available;
    }
};

// Gives the two rights separately, so a test can describe a display that can be captured but takes
// no input, as (true, false) does.
struct FixedDisplay : DisplayCapabilities {
    bool capture, inject;
    FixedDisplay(bool c, bool i) : capture(c), inject(i) {}
    bool canCaptureScreen() override { return capture; }
    bool canInjectInput() override { return inject; }
};

// An Xvfb server of this test alone; the display number is the one it chose itself.
class PrivateXServer {
public:
    // display() stays empty when Xvfb is missing, does not start, or reports no number within 20
    // seconds. Callers check for that before they use it.
    explicit PrivateXServer(const QStringList& extra = {}) {
        const QString program = QStandardPaths::findExecutable("Xvfb");
        if (program.isEmpty()) return;
        // With -displayfd 1 the server picks a free display and writes its number to standard
        // output, so parallel runs do not compete for one number.
        server_.start(program, QStringList{"-displayfd", "1", "-screen", "0", "320x240x24",
                                           "-nolisten", "tcp", "-noreset"} +
                                   extra);
        if (!server_.waitForStarted(10000)) return;
        // The number may arrive in pieces, so output is collected until the line break shows it is
        // complete. The text "99" and a line break become ":99". Each round waits up to 50 ms for
        // more output.
        if (test::waitUntil(
                [&] {
                    server_.waitForReadyRead(50);
                    buffer_ += server_.readAllStandardOutput();
                    return buffer_.contains('\n');
                },
                20000))
            display_ = ":" + QString::fromLatin1(buffer_.trimmed());
    }
    ~PrivateXServer() {
        if (server_.state() == QProcess::NotRunning) return;
        // Asked to end first, Xvfb can remove its socket and lock file. It is killed only after 5
        // seconds, and the last wait collects the killed process; if it has already ended, that
        // wait returns at once.
        server_.terminate();
        if (!server_.waitForFinished(5000)) server_.kill();
        server_.waitForFinished(5000);
    }
    QString display() const { return display_; }

private:
    QProcess server_;
    QByteArray buffer_;
    QString display_;
};

}  // namespace

TEST(KVLocationServer, LinuxReportsAuthorizedAndTheStartUpTipStaysHidden) {
    // The counter listens before the source is set, so the post cannot come too early to be
    // counted.
    test::PostCounter posts({kLocationAuthorizeChanged});
    KVLocationServer::setAuthorizationSource(makeLinuxLocationAuthorization());
    KVLocationServer::getInstance();
    // The status and its notification may arrive later than the calls above, so both are waited
    // for.
    ASSERT_TRUE(test::waitUntil([] { return KVLocationServer::getLocationServerStatus() == 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return posts.total() == 1; }));
    LocationTipsWinController::checkLocationTips();
    EXPECT_FALSE(LocationTipsWinController::sharedLocationTipWindow()->isVisible());
}

TEST(LocationTips, ShownWhileTheStatusIsUndecidedAndItsButtonOpensTheLocationSettings) {
    // A status above 0 is a decision, and the tip is then not shown. When the test above has run
    // in the same process it leaves 1 behind, and there is nothing to check here.
    if (KVLocationServer::getLocationServerStatus() > 0)
        GTEST_SKIP() << "this process's location service already found the permission granted";
    auto opener = std::make_unique<RecordingOpener>();
    // Taken before the move, because opener is null after it.
    auto opened = opener->opened;
    PermissionUtils::setSettingsOpener(std::move(opener));
    LocationTipsWinController::checkLocationTips();
    LocationTipsWinController* tip = LocationTipsWinController::sharedLocationTipWindow();
    EXPECT_TRUE(tip->isVisible());
    EXPECT_TRUE(tip->isFloating());
    tip->confirmBtnClickAction();
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(*opened, std::vector<SettingsPane>{SettingsPane::LocationServices});
    // Takes the recording opener out again, so that later tests do not reach it.
    PermissionUtils::setSettingsOpener(nullptr);
}

TEST(GetPermissionWindow, TheOpenButtonsIdentifierChoosesThePane) {
    struct Case {
        const char* identifier;
        std::vector<SettingsPane> opened;
    };
    // Only the two known identifiers lead to a pane. Any other, the empty one included, opens
    // nothing, though the button still closes the window.
    const Case cases[] = {
        {kGetPermissionRemoteControl, {SettingsPane::Accessibility}},
        {kGetPermissionCaptureScreen, {SettingsPane::ScreenCapture}},
        {"getPermission_other", {}},
        {"", {}},
    };
    GetPermissionWindowController* window =
        GetPermissionWindowController::sharedGetPermissionWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        // A new opener for each case starts with an empty list, so the comparison sees this case's
        // panes alone.
        auto opener = std::make_unique<RecordingOpener>();
        auto opened = opener->opened;
        PermissionUtils::setSettingsOpener(std::move(opener));
        window->creatGetPermissionWindow("Title", "Text", c.identifier);
        EXPECT_TRUE(window->isFloating());
        EXPECT_EQ(window->getPermission_openButton()->identifier(), c.identifier);
        window->getPermission_openButtonClickAction();
        EXPECT_FALSE(window->isVisible()) << "the window closes in every case";
        EXPECT_EQ(*opened, c.opened);
    }
    window->creatGetPermissionWindow("Title", "Text", kGetPermissionRemoteControl);
    window->getPermission_denyButtonClickAction();
    EXPECT_FALSE(window->isVisible());
    PermissionUtils::setSettingsOpener(nullptr);
}

TEST(GetPermissionWindow, NoOpenButtonWhereTheDesktopHasNothingToOpen) {
    auto opener = std::make_unique<RecordingOpener>();
    // Has to be set before the move hands the opener over.
    opener->available = false;
    PermissionUtils::setSettingsOpener(std::move(opener));
    GetPermissionWindowController* window =
        GetPermissionWindowController::sharedGetPermissionWindow();
    window->showCaptureScreenPermission();
    // isHidden() tells the button's own state. isVisible() would also be false if merely the
    // window around it were not shown.
    EXPECT_TRUE(window->getPermission_openButton()->isHidden());
    EXPECT_EQ(window->getPermission_title()->text(), "Kavora cannot capture the screen");
    window->close();
    PermissionUtils::setSettingsOpener(nullptr);
}

namespace {
// Makes a receiver with this address and name the chosen one, for which consent is then read and
// stored. The choice is global and lasts until the next one, so the consent tests finish by
// choosing null.
void choose(const QString& address, const QString& name) {
    auto device = std::make_shared<Device>();
    device->setMHostIp(address);
    device->setMDevicename(name);
    KavoraGlobal::setChoseDevice(device);
}
}  // namespace

TEST(RemoteControlConsent, AskedOnceStoredAndNeededForTrust) {
    // The consent is kept in the defaults, so an earlier answer would make the first check below
    // fail.
    UserDefaults::standard().removeObjectForKey(kKavoraRemoteControlConsent);
    choose("10.0.0.2", "Meeting Room");
    // Trust needs the consent and a display that takes input. With both rights given, the consent
    // alone decides until the display is changed at the end.
    PermissionUtils::setDisplayCapabilities(std::make_unique<FixedDisplay>(true, true));
    RemoteControlConsentWindowController* question =
        RemoteControlConsentWindowController::sharedConsentWindow();

    EXPECT_EQ(PermissionUtils::remoteControlConsent(), PermissionUtils::Consent::kNotAsked);
    // The request does not wait for the answer: it shows the question and returns false. Closing
    // the window stores nothing, so the state stays kNotAsked and the next request shows it again.
    EXPECT_FALSE(PermissionUtils::requestRemoteControlConsentOnce());
    EXPECT_TRUE(question->isVisible());
    question->close();  // no answer: asked again next time
    EXPECT_FALSE(PermissionUtils::requestRemoteControlConsentOnce());
    EXPECT_TRUE(question->isVisible());

    question->denyButton()->click();  // a programmatic click acts as a pointer click does
    EXPECT_EQ(PermissionUtils::remoteControlConsent(), PermissionUtils::Consent::kDenied);
    EXPECT_FALSE(question->isVisible());
    EXPECT_FALSE(PermissionUtils::requestRemoteControlConsentOnce());
    EXPECT_FALSE(question->isVisible()) << "answered: not asked again";

    // The permission window's open button asks again; Allow makes remote control trusted.
    GetPermissionWindowController::sharedGetPermissionWindow()->showRemoteControlPermission();
    // requestRemoteControlConsentOnce() stays silent after a denial, so this button is the way
    // back to the question.
    GetPermissionWindowController::sharedGetPermissionWindow()
        ->getPermission_openButtonClickAction();
    ASSERT_TRUE(question->isVisible());
    // The events below go to the native window at a position, so the window has to be on screen
    // and laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(question));
    // The button's centre is converted to window coordinates. The click then finds the button by
    // its position, which also covers what the direct click() on the deny button passes by.
    const QPoint allow =
        question->allowButton()->mapTo(question, question->allowButton()->rect().center());
    QTest::mouseMove(question->windowHandle(), allow);
    QTest::mouseClick(question->windowHandle(), Qt::LeftButton, {}, allow);
    ASSERT_TRUE(test::waitUntil([] { return PermissionUtils::isRemoteControlTrusted(); }));
    EXPECT_FALSE(question->isVisible());

    // The consent is still kAllowed here. Only the input right is gone, and that is enough to lose
    // the trust.
    PermissionUtils::setDisplayCapabilities(std::make_unique<FixedDisplay>(true, false));
    EXPECT_FALSE(PermissionUtils::isRemoteControlTrusted()) << "no XTEST: no remote control";
    PermissionUtils::setDisplayCapabilities(nullptr);
    KavoraGlobal::setChoseDevice(nullptr);
}

// The consent belongs to the receiver it was given to: another receiver, another name at the
// same address, or no receiver at all has none and is asked again; the answer goes to the
// receiver asked about even when another is chosen meanwhile.
TEST(RemoteControlConsent, IsTheReceiversThatWasAsked) {
    UserDefaults::standard().removeObjectForKey(kKavoraRemoteControlConsent);
    PermissionUtils::setDisplayCapabilities(std::make_unique<FixedDisplay>(true, true));
    RemoteControlConsentWindowController* question =
        RemoteControlConsentWindowController::sharedConsentWindow();
    choose("10.0.0.2", "Meeting Room");
    PermissionUtils::setRemoteControlConsent(true);
    struct Case {
        const char* address;
        const char* name;
        PermissionUtils::Consent consent;
    };
    // Address and name must both match. A change in either one gives kNotAsked, not kDenied.
    const Case cases[] = {
        {"10.0.0.2", "Meeting Room", PermissionUtils::Consent::kAllowed},
        {"10.0.0.1", "Meeting Room", PermissionUtils::Consent::kNotAsked},  // a stranger at .1
        {"10.0.0.2", "Meeting Room 2", PermissionUtils::Consent::kNotAsked},
        {"", "", PermissionUtils::Consent::kNotAsked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.name);
        choose(c.address, c.name);
        EXPECT_EQ(PermissionUtils::remoteControlConsent(), c.consent);
    }
    KavoraGlobal::setChoseDevice(nullptr);
    EXPECT_EQ(PermissionUtils::remoteControlConsent(), PermissionUtils::Consent::kNotAsked);
    PermissionUtils::setRemoteControlConsent(true);  // no receiver: nothing stored
    EXPECT_EQ(PermissionUtils::remoteControlConsent(), PermissionUtils::Consent::kNotAsked);

    choose("10.0.0.1", "Meeting Room");
    EXPECT_FALSE(PermissionUtils::requestRemoteControlConsentOnce());
    ASSERT_TRUE(question->isVisible());  // a new receiver is asked
    choose("10.0.0.2", "Meeting Room");
    question->denyButton()->click();
    EXPECT_EQ(PermissionUtils::remoteControlConsent(), PermissionUtils::Consent::kAllowed);
    choose("10.0.0.1", "Meeting Room");
    EXPECT_EQ(PermissionUtils::remoteControlConsent(), PermissionUtils::Consent::kDenied);
    KavoraGlobal::setChoseDevice(nullptr);
    PermissionUtils::setDisplayCapabilities(nullptr);
}

TEST(DisplayCapabilities, NoDisplayMeansNotPermitted) {
    // An object comes back even for a display that cannot be reached; its questions are then
    // answered with no.
    auto missing = makeXcbDisplayCapabilities(":31999");
    EXPECT_FALSE(missing->canCaptureScreen());
    EXPECT_FALSE(missing->canInjectInput());
}

TEST(DisplayCapabilities, APrivateXServerCanBeCapturedAndInjectedIntoOnlyWithXtest) {
    PrivateXServer withXtest;
    if (withXtest.display().isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    auto display = makeXcbDisplayCapabilities(withXtest.display());
    EXPECT_TRUE(display->canCaptureScreen());
    EXPECT_TRUE(display->canInjectInput());

    PrivateXServer withoutXtest({"-extension", "XTEST"});
    // The first server has started, so Xvfb is there, and a second one that gives no display is a
    // failure and not a reason to skip.
    ASSERT_FALSE(withoutXtest.display().isEmpty());
    auto plain = makeXcbDisplayCapabilities(withoutXtest.display());
    // Capturing does not depend on XTEST, so leaving the extension out takes away the input right
    // alone.
    EXPECT_TRUE(plain->canCaptureScreen());
    EXPECT_FALSE(plain->canInjectInput());
}

namespace kavora {
namespace {

// Sets an environment variable for the scope.
class ScopedEnv {
public:
    // The old state is read in the initializers, before the body overwrites it. had_ is needed
    // beside old_ because qgetenv gives an empty value both for an unset variable and for one set
    // to nothing.
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(CastQuestions, OneAtATimeCentredOnTheScreenAndClosedTogether) {
    UserDefaults::standard().removeObjectForKey(kKavoraRemoteControlConsent);
    PermissionUtils::setDisplayCapabilities(std::make_unique<FixedDisplay>(false, false));
    RemoteControlConsentWindowController* question =
        RemoteControlConsentWindowController::sharedConsentWindow();
    GetPermissionWindowController* permission =
        GetPermissionWindowController::sharedGetPermissionWindow();

    // The two questions of a first cast, asked at once: the second waits for the first.
    question->showQuestion();
    permission->showCaptureScreenPermission();
    EXPECT_TRUE(question->isVisible());
    EXPECT_FALSE(permission->isVisible());
    // Not visible and yet shown or waiting means queued: it has its turn when the question in
    // front closes.
    EXPECT_TRUE(permission->isShownOrWaiting());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The distance is the sum of both axes and leaves room for rounding: a centre 2 pixels off
    // across and 2 down still passes.
    EXPECT_LE((question->geometry().center() - screen.center()).manhattanLength(), 4);
    EXPECT_TRUE(question->isFloating());

    question->close();  // unanswered: the next question shows
    EXPECT_TRUE(permission->isVisible());
    EXPECT_LE((permission->geometry().center() - screen.center()).manhattanLength(), 4);

    // The cast ends: what it asked closes, and what waited never shows.
    question->showQuestion();
    // The permission window is in front now, so this time the question is the one that waits.
    EXPECT_FALSE(question->isVisible());
    // Closing a shown prompt normally brings up the next, as above. closePrompts() must drop the
    // waiting ones too, or the question would appear just as the cast ends.
    PromptWindow::closePrompts();
    EXPECT_FALSE(permission->isVisible());
    EXPECT_FALSE(question->isVisible());
    EXPECT_FALSE(question->isShownOrWaiting());
    question->showQuestion();  // asked again later, it shows at once
    EXPECT_TRUE(question->isVisible());
    PromptWindow::closePrompts();
    PermissionUtils::setDisplayCapabilities(nullptr);
}

TEST(CastQuestions, ThePermissionTextFitsTheSessionAndTheCause) {
    PermissionUtils::setDisplayCapabilities(std::make_unique<FixedDisplay>(false, false));
    GetPermissionWindowController* permission =
        GetPermissionWindowController::sharedGetPermissionWindow();
    struct Case {
        const char* session;
        const char* key;
    };
    const Case cases[] = {
        {"wayland", "GetPermission_Text_Wayland"},
        {"x11", "GetPermission_Text_X11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session);
        // Set before the show call, since the same shared window has to give a different text each
        // time it is shown.
        ScopedEnv session("XDG_SESSION_TYPE", c.session);
        permission->showCaptureScreenPermission();
        EXPECT_EQ(permission->getPermission_text()->stringValue(), localizedString(c.key));
        // Leaves no prompt in front, so the next one is shown and not queued.
        PromptWindow::closePrompts();
    }
    // Remote control on a display that could be driven: the missing consent is the cause.
    ScopedEnv session("XDG_SESSION_TYPE", "x11");
    UserDefaults::standard().removeObjectForKey(kKavoraRemoteControlConsent);
    // With both rights given the display cannot be the cause, which leaves the consent removed
    // above.
    PermissionUtils::setDisplayCapabilities(std::make_unique<FixedDisplay>(true, true));
    permission->showRemoteControlPermission();
    EXPECT_EQ(permission->getPermission_text()->stringValue(),
              localizedString("GetPermission_Text_RemoteControlConsent"));
    PromptWindow::closePrompts();
    PermissionUtils::setDisplayCapabilities(nullptr);
}

// Plays the part of a window manager on the display: its check window names itself, and it
// announces the client list that task bars read. The check window lives while the returned
// connection is open.
xcb_connection_t* announceWindowManager(const QString& display) {
    // The connection is handed to the caller, who ends it with xcb_disconnect. The server then
    // destroys the check window too.
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    // The 0 asks the server to create the atom if it does not exist yet. Without a reply the
    // result is XCB_ATOM_NONE. xcb replies are allocated with malloc, so they are released with
    // free.
    auto atom = [c](const char* name) {
        auto* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t check = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, check, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t wmCheck = atom("_NET_SUPPORTING_WM_CHECK");
    // Root and the check window both carry the property, and both name the check window. A reader
    // can follow it from the root and see that the window is still there, since a value left on
    // the root alone would outlast its manager.
    for (xcb_window_t w : {root, check})
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, wmCheck, XCB_ATOM_WINDOW, 32, 1, &check);
    // The first atom serves twice: as the property's name and as an entry in its own list of two.
    const xcb_atom_t supported[] = {atom("_NET_SUPPORTED"), atom("_NET_CLIENT_LIST")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, supported[0], XCB_ATOM_ATOM, 32, 2,
                        supported);
    // xcb buffers requests. Unsent, they would leave the properties unseen by a client asking over
    // another connection.
    xcb_flush(c);
    return c;
}

TEST(DisplayCapabilities, ABareXServerHasNoTaskListAWindowManagerHasOne) {
    PrivateXServer bare;
    if (bare.display().isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    auto display = makeXcbDisplayCapabilities(bare.display());
    EXPECT_FALSE(display->hasTaskList());
    xcb_connection_t* manager = announceWindowManager(bare.display());
    // The same object answered no a moment ago, so the answer has to come from the server's
    // present state and not from an earlier one.
    EXPECT_TRUE(display->hasTaskList());
    // Only after the check, because the announced window lasts no longer than this connection.
    xcb_disconnect(manager);
    EXPECT_FALSE(makeXcbDisplayCapabilities(":31999")->hasTaskList());
}

}  // namespace
}  // namespace kavora
