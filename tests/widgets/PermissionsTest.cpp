#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <atomic>

#include "WidgetTestUtil.h"
#include "core/KVLocationServer.h"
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
#include "widgets/RemoteControlConsentWindowController.h"

using namespace kavora;

namespace {

// The opener is moved into PermissionUtils, after which the test can no longer reach it. The list
// is therefore shared: a test copies the pointer before the move and reads the list through its
// copy.
struct RecordingOpener : SettingsOpener {
    std::shared_ptr<std::vector<SettingsPane>> opened =
        std::make_shared<std::vector<SettingsPane>>();
    // Answers canOpen() and is also the result of open(), which records the pane either way.
    bool available = true;
    bool canOpen(SettingsPane) const override { return available; }
    bool open(SettingsPane pane) override {
        opened->push_back(pane);
        return available;
    }
};

// Gives fixed answers for capture and injection, so trust in remote control can be tested whatever
// display the tests run on.
struct FixedDisplay : DisplayCapabilities {
    bool capture, inject;
    FixedDisplay(bool c, bool i) : capture(c), inject(i) {}
    bool canCaptureScreen() override { return capture; }
    bool canInjectInput() override { return inject; }
};

// An Xvfb server of this test alone; the display number is the one it chose itself.
class PrivateXServer {
public:
    // Failure is reported only through display(), which stays empty when Xvfb is not found, does
    // not start within 10 seconds or names no display within another 20. Callers must check it
    // before connecting.
    explicit PrivateXServer(const QStringList& extra = {}) {
        const QString program = QStandardPaths::findExecutable("Xvfb");
        if (program.isEmpty()) return;
        // With -displayfd 1 the server picks a free display number and writes it to its standard
        // output. Tests running side by side therefore do not compete for one number.
        server_.start(program, QStringList{"-displayfd", "1", "-screen", "0", "320x240x24",
                                           "-nolisten", "tcp", "-noreset"} +
                                   extra);
        if (!server_.waitForStarted(10000)) return;
        if (test::waitUntil(
                [&] {
                    server_.waitForReadyRead(50);
                    // The number may arrive in pieces, so output is collected until the newline
                    // shows it is complete. "99\n" then becomes ":99".
                    buffer_ += server_.readAllStandardOutput();
                    return buffer_.contains('\n');
                },
                20000))
            display_ = ":" + QString::fromLatin1(buffer_.trimmed());
    }
    // Asks the server to stop and kills it only if it is still running after 5 seconds. The last
    // wait lets the killed process finish before the QProcess is destroyed; if the server has
    // already stopped, it returns at once.
    ~PrivateXServer() {
        if (server_.state() == QProcess::NotRunning) return;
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

// The source is set before the service is first fetched, and the counter exists before both, so
// the change to authorized cannot be missed. The status stays at 1 for the rest of the process.
TEST(KVLocationServer, LinuxReportsAuthorizedAndTheStartUpTipStaysHidden) {
    test::PostCounter posts({kLocationAuthorizeChanged});
    KVLocationServer::setAuthorizationSource(makeLinuxLocationAuthorization());
    KVLocationServer::getInstance();
    ASSERT_TRUE(test::waitUntil([] { return KVLocationServer::getLocationServerStatus() == 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return posts.total() == 1; }));
    LocationTipsWinController::checkLocationTips();
    EXPECT_FALSE(LocationTipsWinController::sharedLocationTipWindow()->isVisible());
}

TEST(LocationTips, ShownWhileTheStatusIsUndecidedAndItsButtonOpensTheLocationSettings) {
    // The status belongs to the process. If the previous test ran in the same one, the tip would
    // not appear, so this test does its work only when run without it.
    if (KVLocationServer::getLocationServerStatus() > 0)
        GTEST_SKIP() << "this process's location service already found the permission granted";
    auto opener = std::make_unique<RecordingOpener>();
    auto opened = opener->opened;
    PermissionUtils::setSettingsOpener(std::move(opener));
    LocationTipsWinController::checkLocationTips();
    LocationTipsWinController* tip = LocationTipsWinController::sharedLocationTipWindow();
    EXPECT_TRUE(tip->isVisible());
    EXPECT_TRUE(tip->isFloating());
    tip->confirmBtnClickAction();
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(*opened, std::vector<SettingsPane>{SettingsPane::LocationServices});
    // Takes the recorder out again so that later tests do not send their requests to it.
    PermissionUtils::setSettingsOpener(nullptr);
}

// The identifier given to the window is kept on its open button and read back when the button is
// used. An unknown or empty one opens no pane, yet the window still closes.
TEST(GetPermissionWindow, TheOpenButtonsIdentifierChoosesThePane) {
    struct Case {
        const char* identifier;
        std::vector<SettingsPane> opened;
    };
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
        // Each case gets a new opener, so its list starts empty and holds only what this case
        // opened.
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
    // Has to be set before the move, which leaves the local pointer empty.
    opener->available = false;
    PermissionUtils::setSettingsOpener(std::move(opener));
    GetPermissionWindowController* window =
        GetPermissionWindowController::sharedGetPermissionWindow();
    window->showCaptureScreenPermission();
    EXPECT_TRUE(window->getPermission_openButton()->isHidden());
    EXPECT_EQ(window->getPermission_title()->text(), "Kavora cannot capture the screen");
    window->close();
    PermissionUtils::setSettingsOpener(nullptr);
}

// The request returns false both while the question is open and after a refusal, so only the
// stored consent tells the two apart. Closing the question stores nothing, and it comes back at
// the next request; Deny is stored and stops the automatic asking. Capture and injection are both
// granted here, so trust depends on the answer alone.
TEST(RemoteControlConsent, AskedOnceStoredAndNeededForTrust) {
    UserDefaults::standard().removeObjectForKey(kKavoraRemoteControlConsent);
    PermissionUtils::setDisplayCapabilities(std::make_unique<FixedDisplay>(true, true));
    RemoteControlConsentWindowController* question =
        RemoteControlConsentWindowController::sharedConsentWindow();

    EXPECT_EQ(PermissionUtils::remoteControlConsent(), PermissionUtils::Consent::kNotAsked);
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
    GetPermissionWindowController::sharedGetPermissionWindow()
        ->getPermission_openButtonClickAction();
    ASSERT_TRUE(question->isVisible());
    // The mouse events below go to the native window, so it has to be on screen first. The
    // button's centre is mapped to window coordinates for the same reason.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(question));
    const QPoint allow =
        question->allowButton()->mapTo(question, question->allowButton()->rect().center());
    // Moving first lets the pointer enter the button before it is pressed.
    QTest::mouseMove(question->windowHandle(), allow);
    QTest::mouseClick(question->windowHandle(), Qt::LeftButton, {}, allow);
    ASSERT_TRUE(test::waitUntil([] { return PermissionUtils::isRemoteControlTrusted(); }));
    EXPECT_FALSE(question->isVisible());

    // The stored consent is still Allow. Trust goes because it also needs a display that accepts
    // injected input, and it is worked out anew from the current display.
    PermissionUtils::setDisplayCapabilities(std::make_unique<FixedDisplay>(true, false));
    EXPECT_FALSE(PermissionUtils::isRemoteControlTrusted()) << "no XTEST: no remote control";
    PermissionUtils::setDisplayCapabilities(nullptr);
}

// With no server to connect to, both questions are answered with no instead of an error.
TEST(DisplayCapabilities, NoDisplayMeansNotPermitted) {
    auto missing = makeXcbDisplayCapabilities(":31999");
    EXPECT_FALSE(missing->canCaptureScreen());
    EXPECT_FALSE(missing->canInjectInput());
}

TEST(DisplayCapabilities, APrivateXServerCanBeCapturedAndInjectedIntoOnlyWithXtest) {
    PrivateXServer withXtest;
    // Without a first server there is nothing to test, so the test is skipped. Once that one has
    // run, Xvfb is known to work, and a second server that fails to start counts as a failure.
    if (withXtest.display().isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    auto display = makeXcbDisplayCapabilities(withXtest.display());
    EXPECT_TRUE(display->canCaptureScreen());
    EXPECT_TRUE(display->canInjectInput());

    // This server runs beside the first with the XTEST extension turned off. Capture does not
    // depend on the extension, so only injection is lost.
    PrivateXServer withoutXtest({"-extension", "XTEST"});
    ASSERT_FALSE(withoutXtest.display().isEmpty());
    auto plain = makeXcbDisplayCapabilities(withoutXtest.display());
    EXPECT_TRUE(plain->canCaptureScreen());
    EXPECT_FALSE(plain->canInjectInput());
}
