// A user connects to the fake receiver on loopback through the real connect windows: from the
// list, by address with a password, by 8-letter and by 6-digit PIN, and once with a wrong
// password first. Each reaches the session starter; the session's end hands back.
#include <gtest/gtest.h>

#include <QTest>

#include "HandshakeRig.h"
#include "core/LocalizedText.h"
#include "discovery/ConnectTipWindowController.h"
#include "discovery/EnterPinWindowController.h"
#include "discovery/PinOrIpFailWindowController.h"
#include "discovery/SharedConnectWindows.h"
#include "support/LogCapture.h"
#include "widgets/FlatButton.h"
#include "widgets/LLCustomBtn.h"
#include "widgets/ModalSession.h"
#include "widgets/PlainTextLabel.h"

using namespace kavora;
using namespace kavora::test;

namespace {

// Refusals run the warning window modally; here the run returns at once.
struct ImmediateModalSession : ModalSession {
    int runs = 0;
    void runModalForWindow(QWidget*) override { ++runs; }
    void stopModal(QWidget*) override {}
    bool isRunningModal(const QWidget*) const override { return false; }
};

// The fixture owns what the tests share: the modal session that setModalSession() installs, and
// the windows that each rig points to. A rig is a local of its test, so it is destroyed before
// TearDown() runs and before these members go. The three tip windows are shared instances that
// outlive a test, so TearDown() has to hide them.
class ConnectOnLoopback : public ::testing::Test {
protected:
    void SetUp() override { setModalSession(&modal); }
    // Closing comes first, while the fixture's modal session is still installed. The pointer is
    // then reset because modal dies with the fixture, and a later test would otherwise reach a
    // destroyed object.
    void TearDown() override {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ConnectTipWindowController::sharedConnectTipWindow(),
                 EnterPinWindowController::sharedInteractionTipWindow(),
                 PinOrIpFailWindowController::sharedInteractionTipWindow()})
            w->close();
        setModalSession(nullptr);
    }

    // The caller owns the rig, which keeps a pointer to the fixture's windows and so must not
    // outlive the fixture. EXPECT_TRUE is used because the ASSERT macros need a function that
    // returns void.
    std::unique_ptr<HandshakeRig> rig(const fake::HandshakeProfile& profile) {
        auto made = std::make_unique<HandshakeRig>(profile, HandshakeRig::Options{false, &windows});
        EXPECT_TRUE(made->listening);
        return made;
    }
    // The receiver the session starter was given (none before it was asked).
    static DevicePtr sessionReceiver(HandshakeRig& rig) {
        // The first entry is read only once a start has been counted, so asking too early gives
        // null and not an out-of-range access.
        return rig.sessions.started() ? rig.sessions.chosenAtStart[0] : nullptr;
    }
    // Waits for exactly one start. A test that already went through a refused attempt therefore
    // also proves that the refusal started nothing.
    static bool waitForSession(HandshakeRig& rig) {
        return test::waitUntil([&] { return rig.sessions.started() == 1; });
    }
    EnterPinWindowController* password = EnterPinWindowController::sharedInteractionTipWindow();
    ImmediateModalSession modal;
    SharedConnectWindows windows;
};

fake::HandshakeProfile withPassword(const QString& password, const char* feature = "100") {
    fake::HandshakeProfile profile;
    profile.feature = QString::fromLatin1(feature);
    profile.passwordConfigured = true;
    profile.password = password;
    return profile;
}

}  // namespace

TEST_F(ConnectOnLoopback, FromTheListAndBackAfterDisconnect) {
    // With the default profile the session is reached without anything being typed into the
    // password window.
    auto r = rig(fake::HandshakeProfile{});
    r->list->connectFromList(r->listedReceiver("Kavora Room", 0x100));
    ASSERT_TRUE(waitForSession(*r));
    EXPECT_EQ(sessionReceiver(*r)->mDevicename(), "Kavora Room");
    EXPECT_TRUE(r->screen.events.contains("content:session"));
    // Ending the session has to do two things: bring back the search screen and clear the
    // connecting flag.
    r->list->endSession();
    EXPECT_TRUE(r->screen.events.contains("search"));  // no receiver is listed in this rig
    EXPECT_FALSE(KavoraGlobal::getIsConnecting());
}

TEST_F(ConnectOnLoopback, ByAddressWithAPasswordTypedInThePasswordWindow) {
    test::LogCapture log;
    // The receiver's password is in upper case while the test types "secret". The session can
    // start only because the window converts the text before it is sent.
    auto r = rig(withPassword("SECRET"));
    r->screen.field = r->net.receiver();
    r->list->packIpOrPinConnect();
    ConnectTipWindowController* tip = ConnectTipWindowController::sharedConnectTipWindow();
    // Checked straight after the call, with no wait in between: the tip must be up before the
    // receiver has answered.
    EXPECT_TRUE(tip->isVisible());
    // The field holds an address, so the button carries the ByIp identifier. The PIN test below
    // starts the same call with a PIN and gets the ByPin one.
    EXPECT_EQ(tip->connectTip_cancelButton()->identifier(), "showDev_ByIpConnect");
    // The password window depends on the receiver's answer, so the test has to wait for it. By
    // then the connect tip must have gone, so that the two do not show together.
    ASSERT_TRUE(test::waitUntil([&] { return password->isVisible(); }));
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(password->enterPin_tipTittle()->stringValue(),
              localizedFormat("EnterPin_TipTittle", {QStringLiteral("Kavora Room")}));
    QTest::keyClicks(password->enterPin_pinTextField(), "secret");
    password->enterPin_confirmButton()->click();
    ASSERT_TRUE(waitForSession(*r));
    EXPECT_EQ(sessionReceiver(*r)->mDevicename(), "Kavora Room");
    // The comparison ignores case so that it catches both the typed "secret" and the converted
    // "SECRET".
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains("SECRET", Qt::CaseInsensitive)) << line.toStdString();
}

TEST_F(ConnectOnLoopback, AWrongPasswordShowsTheFailureTipAndReEnterAsksAgain) {
    auto r = rig(withPassword("SECRET"));
    r->screen.field = r->net.receiver();
    r->list->packIpOrPinConnect();
    ASSERT_TRUE(test::waitUntil([&] { return password->isVisible(); }));
    // This goes out as "WRONG", which differs from "SECRET" in more than its case, so the receiver
    // refuses it.
    QTest::keyClicks(password->enterPin_pinTextField(), "wrong");
    password->enterPin_confirmButton()->click();
    PinOrIpFailWindowController* failure =
        PinOrIpFailWindowController::sharedInteractionTipWindow();
    ASSERT_TRUE(test::waitUntil([&] { return failure->isVisible(); }));
    EXPECT_EQ(failure->pinOripFail_reEnterButton()->identifier(), "pinCheckFail");
    EXPECT_TRUE(failure->isTitleHidden());
    // The failure tip is the sign that the refusal has been handled, so a count of zero here is
    // not merely too early.
    EXPECT_EQ(r->sessions.started(), 0);

    // The connection was made by address, which is the case where re-entering opens the password
    // window again. It opens within the call, so no wait is needed before the second attempt.
    failure->reEnterButtonClickAction();
    ASSERT_TRUE(password->isVisible());
    QTest::keyClicks(password->enterPin_pinTextField(), "secret");
    password->enterPin_confirmButton()->click();
    ASSERT_TRUE(waitForSession(*r));
}

TEST_F(ConnectOnLoopback, ByPinTheReceiverAsksForItsPinAsThePassword) {
    // The PIN is also the receiver's password, so it has to be known before the rig is built. That
    // is why the addresses come from a net made here.
    const LoopbackNet net;
    for (const QString& pin : {eightLetterPinFor(net.receiver()), sixDigitPinFor(net.b, 1)}) {
        SCOPED_TRACE(pin.toStdString());
        test::LogCapture log;
        auto r = rig(withPassword(pin));
        r->screen.field = pin;
        r->list->packIpOrPinConnect();
        EXPECT_EQ(ConnectTipWindowController::sharedConnectTipWindow()
                      ->connectTip_cancelButton()
                      ->identifier(),
                  "showDev_ByPinConnect");
        ASSERT_TRUE(waitForSession(*r));
        // Nothing was typed in this test: the PIN from the field answered the password request, so
        // the password window has no reason to be open.
        EXPECT_FALSE(password->isVisible());
        EXPECT_FALSE(ConnectTipWindowController::sharedConnectTipWindow()->isVisible());
        // Only the last message is compared, so the ones that come before the password check do
        // not matter here.
        EXPECT_EQ(r->receiver.recording().messages(2).last(),
                  "CHECKPASSWORD\r\n" + pin.toUtf8() + "\r\n\r\n");
        // The conversion is logged by its address; the PIN itself never.
        EXPECT_TRUE(log.anyContains(net.receiver()));
        for (const QString& line : log.lines())
            EXPECT_FALSE(line.contains(pin)) << line.toStdString();
    }
}
