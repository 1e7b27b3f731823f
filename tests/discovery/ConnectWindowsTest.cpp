// The connect windows and the input formatters, as widgets on the offscreen screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>

#include "HandshakeFakes.h"
#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalSockets.h"
#include "core/LocalizedText.h"
#include "core/NetworkPorts.h"
#include "discovery/ConnectNotifications.h"
#include "discovery/ConnectTipWindowController.h"
#include "discovery/EnterPinWindowController.h"
#include "discovery/InputFormatters.h"
#include "discovery/PinOrIpFailWindowController.h"
#include "discovery/PinOrIpTimeoutWindowController.h"
#include "fakereceiver/FakeCommandPort.h"
#include "platform/NotificationCenter.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"
#include "widgets/FlatButton.h"
#include "widgets/LLCustomBtn.h"
#include "widgets/PlainTextLabel.h"

using namespace kavora;

namespace {

// Collects the names of the four close notifications in the order they are posted, from
// construction to the end of the scope. Listening to all four matters: a post from the wrong
// window lands in names and breaks the comparison.
struct Posts {
    QObject owner;
    QStringList names;
    Posts() {
        for (const char* name : {kShowDevConnectTipWindowIsClose, kSearchDevConnectTipWindowIsClose,
                                 kShowDevEnterPinWindowIsClose, kSearchDevEnterPinWindowIsClose})
            NotificationCenter::defaultCenter().addObserver(
                name, &owner, [this](const Notification& n) { names << n.name; });
    }
    // The callbacks capture this, so they must be removed before names is destroyed.
    ~Posts() { NotificationCenter::defaultCenter().removeObserver(&owner); }
};

// Writes each call down as the method's prefix and the flag as a number: a cancelled address
// connection from the search screen reads "searchDev 1", one by PIN "searchDev 0".
struct RecordingOperator : ConnectTipOperator {
    QStringList calls;
    void showDev_cancelButtonClickOperator(bool isIp) override {
        calls << QStringLiteral("showDev %1").arg(isIp);
    }
    void searchDev_cancelButtonClickOperator(bool isIp) override {
        calls << QStringLiteral("searchDev %1").arg(isIp);
    }
};

// The field as the formatter leaves it after an edit.
struct EditCase {
    const char* before;
    int cursor;         // where the edit happens; -1: at the end
    const char* typed;  // inserted as one paste; "\b" erases the character before the cursor
    const char* after;
    // Left empty, the error is not compared at all. The cases refused for their length rely on
    // this.
    const char* error = "";
};

// Each edit on a field that the formatter guards.
template <size_t N>
void expectEdits(TextInputFormatter& formatter, const EditCase (&cases)[N]) {
    // One field and one formatter serve all the cases, so each case sets its own text and cursor
    // first. The formatter belongs to the caller and outlives the field it is installed on.
    QLineEdit field;
    formatter.installOn(&field);
    for (const EditCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " + " << c.typed);
        field.setText(QString::fromUtf8(c.before));
        // The cursor decides where the text goes: with "1234" and cursor 2, inserting "x" gives
        // "12x34".
        field.setCursorPosition(c.cursor < 0 ? field.text().size() : c.cursor);
        // The "\b" in the table is only a marker. Erasing goes through backspace(), so the
        // formatter sees a real deletion and not an inserted control character.
        if (QByteArray(c.typed) == "\b") {
            field.backspace();
        } else {
            field.insert(QString::fromUtf8(c.typed));
        }
        EXPECT_EQ(field.text(), QString::fromUtf8(c.after));
        if (*c.error) {
            EXPECT_EQ(formatter.lastErrorDescription(), QString::fromUtf8(c.error));
        }
    }
}

}  // namespace

TEST(InputFormatters, TheAddressOrPinField) {
    const EditCase cases[] = {
        {"", -1, "192.168.100.100", "192.168.100.100"},   // 15 characters fit
        {"192.168.100.100", -1, "1", "192.168.100.100"},  // a sixteenth is refused
        {"192.168.100.100", -1, "\b", "192.168.100.10"},  // erasing a full field passes
        {"abcd", -1, "efgh", "abcdefgh"},
        {"abc", -1, "-", "abc", "不是数字和字母"},
        {"abc", -1, " ", "abc", "不是数字和字母"},
        {"abc", 1, "X-Y", "abc", "不是数字和字母"},  // one bad character refuses the paste
        {"1234", -1, "567890123456", "1234"},        // a paste over the maximum is not cut
        {"1234", 2, "x", "12x34"},                   // in the middle
    };
    PinOrIpFormatter formatter;
    // Fifteen is the length of the longest dotted IPv4 address, four groups of three digits plus
    // three stops. The refused paste above would make 4 + 12 = 16 characters.
    formatter.setInputMaxLength(15);
    expectEdits(formatter, cases);
    // The conversion raises letters only; digits and full stops come through unchanged, so it can
    // be applied to an address as well as to a PIN.
    EXPECT_EQ(TextInputFormatter::getObjectValue("abcdefgh"), "ABCDEFGH");
    EXPECT_EQ(TextInputFormatter::getObjectValue("192.168.1.2"), "192.168.1.2");
}

TEST(InputFormatters, ThePasswordField) {
    const EditCase cases[] = {
        {"", -1, "abc123", "abc123"},
        {"abc", -1, ".", "abc", "不是数字和字母"},  // no full stop in a password
        {"abcdefgh", -1, "i", "abcdefgh"},          // a ninth character is refused
        {"abcdefgh", -1, "\b", "abcdefg"},
        {"ab", -1, "c\xc3\xa9", "ab", "不是数字和字母"},
    };
    PinFormatter formatter;
    // The last case pastes "cé" as UTF-8. The é is a letter, yet it is refused, and the valid "c"
    // goes with it because a paste is taken whole or not at all.
    formatter.setInputMaxLength(8);
    expectEdits(formatter, cases);
}

// The edit check itself, in the terms of the text before and after and where each selection
// starts.
TEST(InputFormatters, TheEditCheck) {
    PinOrIpFormatter formatter;
    QString error;
    // A maximum of 0 means that nothing fits, not that there is no limit: even a single digit is
    // refused. Whoever installs a formatter must set the maximum first.
    EXPECT_FALSE(formatter.isPartialStringValid("1", 1, "", 0, &error));  // maximum 0 until set
    formatter.setInputMaxLength(4);
    // The limit is inclusive: four characters pass with a maximum of 4.
    EXPECT_TRUE(formatter.isPartialStringValid("", 0, "abcd", 4, &error));
    // The arguments are the text after the edit and its cursor, then the text before and its
    // cursor. Here "a-b" shrinks to "ab".
    EXPECT_TRUE(formatter.isPartialStringValid("ab", 1, "a-b", 2, &error));  // a deletion
    // The "-" that was already in the text is not judged again. Only what lies between the old
    // cursor 2 and the new cursor 3 is checked.
    EXPECT_TRUE(formatter.isPartialStringValid("a-b", 3, "a-", 2, &error));  // only "b" is new
    EXPECT_FALSE(formatter.isPartialStringValid("ab-", 3, "ab", 2, &error));
    EXPECT_EQ(error, TextInputFormatter::kNotDigitsOrLetters);
    // The previous call left its message in error, so the empty string expected below also shows
    // that each check clears the old text.
    EXPECT_FALSE(formatter.isPartialStringValid("abcde", 5, "abcd", 4, &error));
    EXPECT_TRUE(error.isEmpty());  // too long: no error text
}

// The identifier carries two choices. Its prefix picks the operator method, and ByIp or ByPin
// becomes the flag. An identifier that is not in the table, such as "other", still closes the
// window and posts, but the operator hears nothing.
TEST(ConnectTipWindow, CancelTellsTheScreenOfItsIdentifierAndEveryClosePostsBoth) {
    ConnectTipWindowController* tip = ConnectTipWindowController::sharedConnectTipWindow();
    RecordingOperator screen;
    for (const char* identifier : {"searchDev_ByPinConnect", "showDev_ByIpConnect",
                                   "showDev_ByPinConnect", "searchDev_ByIpConnect", "other"}) {
        SCOPED_TRACE(identifier);
        // A new recorder for each identifier starts with an empty list. The operator lives across
        // the loop, so its calls are cleared by hand.
        Posts posts;
        screen.calls.clear();
        tip->createConnectTipWindow("Connecting", "Cancel", identifier, &screen);
        EXPECT_TRUE(tip->isVisible());
        EXPECT_TRUE(tip->isFloating());
        EXPECT_TRUE(tip->connectTip_tipCircularIndicator()->isAnimating());
        EXPECT_EQ(tip->connectTip_tipLabel()->stringValue(), "Connecting");
        EXPECT_EQ(tip->connectTip_cancelButton()->title(), "Cancel");
        tip->connectTip_cancelButton()->click();
        EXPECT_FALSE(tip->isVisible());
        const QMap<QString, QString> expected = {{"searchDev_ByPinConnect", "searchDev 0"},
                                                 {"showDev_ByIpConnect", "showDev 1"},
                                                 {"showDev_ByPinConnect", "showDev 0"},
                                                 {"searchDev_ByIpConnect", "searchDev 1"}};
        // The contains() test keeps the "other" case right: looking up a missing key would give a
        // list holding one empty string, which is not equal to an empty list.
        EXPECT_EQ(screen.calls, expected.contains(identifier) ? QStringList{expected[identifier]}
                                                              : QStringList{});
        // Both names are expected in this order for each identifier, whichever screen it names.
        EXPECT_EQ(posts.names, (QStringList{kShowDevConnectTipWindowIsClose,
                                            kSearchDevConnectTipWindowIsClose}));
    }
}

// Runs the password window against a fake receiver over a real loopback socket, so the tests can
// compare the bytes that arrive. The sockets live in KavoraGlobal and the window is a shared
// instance, so both are reset around each test.
class EnterPinWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        KavoraGlobal::resetForTesting();
        // Port 0 lets the system choose a free port, which is then read back for the connection. A
        // failed ASSERT here skips the test body, but TearDown() still runs.
        ASSERT_TRUE(receiver.listen("127.0.0.1", 0));
        ASSERT_TRUE(KavoraGlobal::CreateSocket("127.0.0.1", receiver.port(), nullptr));
        window->showWithTitle("Enter the password of Room");
    }
    // The window closes while its sockets still exist, and the sockets are released before the
    // receiver member is destroyed.
    void TearDown() override {
        window->close();
        KavoraGlobal::releaseSockets();
        KavoraGlobal::resetForTesting();
    }
    // Sends one key at a time, so the formatter judges each character as an edit of its own. A
    // refused character is dropped and the rest still go in, unlike a paste.
    void type(const QString& text) { QTest::keyClicks(window->enterPin_pinTextField(), text); }

    fake::FakeCommandPort receiver;
    EnterPinWindowController* window = EnterPinWindowController::sharedInteractionTipWindow();
};

TEST_F(EnterPinWindowTest, ConfirmSendsThePasswordInUpperCaseAndForgetsIt) {
    test::LogCapture log;
    EXPECT_EQ(window->enterPin_tipTittle()->stringValue(), "Enter the password of Room");
    EXPECT_EQ(window->enterPin_pinTextField()->echoMode(), QLineEdit::Password);
    type("se.cret9xy");  // the full stop and the ninth character are refused
    EXPECT_EQ(window->enterPin_pinTextField()->text(), "secret9x");
    // The field keeps the case that was typed, while tmpEditVal() holds the converted text that
    // goes to the receiver.
    EXPECT_EQ(window->tmpEditVal(), "SECRET9X");
    window->enterPin_confirmButton()->click();
    // The window hides and wipes both copies of the password within the click. Only the arrival at
    // the receiver has to be waited for.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->enterPin_pinTextField()->text().isEmpty());
    EXPECT_TRUE(window->tmpEditVal().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return receiver.recording().messageCount() == 1; }));
    // The message is the command, the password and an empty line, each ended by CR LF.
    EXPECT_EQ(receiver.recording().messages().at(0), "CHECKPASSWORD\r\nSECRET9X\r\n\r\n");
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains("SECRET", Qt::CaseInsensitive)) << line.toStdString();
}

TEST_F(EnterPinWindowTest, ReturnInTheFieldConfirms) {
    type("abc");
    // The key goes to the field, where the focus is while typing, and must have the same effect as
    // the button.
    QTest::keyClick(window->enterPin_pinTextField(), Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return receiver.recording().messageCount() == 1; }));
    EXPECT_EQ(receiver.recording().messages().at(0), "CHECKPASSWORD\r\nABC\r\n\r\n");
}

TEST_F(EnterPinWindowTest, AnEmptyConfirmShowsTheHintUntilTheNextEdit) {
    // Nothing has been typed, so confirming must keep the window open and show the hint. The hint
    // goes away with the first character, not with the next confirm.
    window->enterPin_confirmButton()->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->enterPin_inputEmptyTip()->isVisible());
    EXPECT_EQ(window->enterPin_inputEmptyTip()->stringValue(),
              localizedString("InputEmptyTipContext"));
    type("a");
    EXPECT_FALSE(window->enterPin_inputEmptyTip()->isVisible());
    // A message that must not come cannot be waited for. The event loop runs for 50 ms so that one
    // sent by mistake would have time to be counted.
    test::spin(50);
    EXPECT_EQ(receiver.recording().messageCount(), 0);
}

TEST_F(EnterPinWindowTest, CancelForgetsThePickedReceiverTheCloseControlDoesNot) {
    auto picked = std::make_shared<Device>();
    // Stands for the receiver the user picked before the password was asked for. The two ways of
    // closing differ in whether it survives.
    KavoraGlobal::setTempChoseDevice(picked);
    {
        // The inner scope ends this recorder before the window is opened again, so each of the two
        // recorders sees only its own way of closing.
        Posts posts;
        type("abc");
        window->close();  // the window's own close control
        EXPECT_TRUE(posts.names.isEmpty());
        EXPECT_EQ(KavoraGlobal::getTempChoseDevice(), picked);
        EXPECT_TRUE(window->enterPin_pinTextField()->text().isEmpty());
        EXPECT_TRUE(window->tmpEditVal().isEmpty());  // the typed password goes at every close
    }
    window->showWithTitle("again");
    Posts posts;
    type("abc");
    // Unlike the close control, the cancel button posts both notifications and drops the picked
    // receiver. Neither way sends anything, as the count of zero at the end shows.
    window->enterPin_cancelButton()->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(posts.names,
              (QStringList{kShowDevEnterPinWindowIsClose, kSearchDevEnterPinWindowIsClose}));
    EXPECT_FALSE(KavoraGlobal::getTempChoseDevice());
    EXPECT_TRUE(window->tmpEditVal().isEmpty());
    test::spin(50);
    EXPECT_EQ(receiver.recording().messageCount(), 0);
}

TEST(PinOrIpFailWindow, TheReEnterLink) {
    // One row gives the state before the link is used and what must hold after it. Only a refused
    // password on a connection made by address opens the password window again.
    struct Case {
        const char* identifier;
        bool byPin;
        bool reopens;
        // True when neither the by-PIN nor the by-address flag is left set. One of them is set
        // before each case, so false means that the link left the flags alone.
        bool flagsCleared;
    };
    const Case cases[] = {
        {"pinCheckFail", true, false, false},  // a PIN's refused password: only closes
        {"pinCheckFail", false, true, true},
        {"ipOrPinConnect", false, false, true},
        {"ipOrPinConnect", true, false, true},
    };
    PinOrIpFailWindowController* tip = PinOrIpFailWindowController::sharedInteractionTipWindow();
    EnterPinWindowController* password = EnterPinWindowController::sharedInteractionTipWindow();
    EXPECT_EQ(tip->pinOripFail_tips()->stringValue(), localizedString("PinOripFail_tips"));
    // The whole table runs twice, through the link's action and through the Return key, and both
    // must end in the same state.
    for (const bool byReturnKey : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.identifier << c.byPin << byReturnKey);
            // Both flags are set anew for each case, because the one before may have cleared them.
            // They are opposites, so exactly one is set.
            KavoraGlobal::setIsConnectByPin(c.byPin);
            KavoraGlobal::setIsConnectByIp(!c.byPin);
            // The second argument hides the title, as the check below shows. The test hides it for
            // a refused password and keeps it for "ipOrPinConnect".
            tip->showWithIdentifier(c.identifier, QByteArray(c.identifier) == "pinCheckFail");
            EXPECT_EQ(tip->pinOripFail_reEnterButton()->identifier(), c.identifier);
            EXPECT_EQ(tip->isTitleHidden(), QByteArray(c.identifier) == "pinCheckFail");
            if (byReturnKey) {
                // The key goes to the window itself, so Return has to work without the link being
                // clicked or focused.
                QTest::keyClick(tip, Qt::Key_Return);
            } else {
                tip->reEnterButtonClickAction();
            }
            EXPECT_FALSE(tip->isVisible());
            EXPECT_EQ(password->isVisible(), c.reopens);
            EXPECT_EQ(!KavoraGlobal::getIsConnectByPin() && !KavoraGlobal::getIsConnectByIp(),
                      c.flagsCleared);
            // The password window is shared, so one left open here would make the next case's
            // visibility check pass or fail for the wrong reason.
            password->close();
        }
    }
}

TEST(PinOrIpTimeoutWindow, ItsButtonCloses) {
    PinOrIpTimeoutWindowController* tip =
        PinOrIpTimeoutWindowController::sharedInteractionTipWindow();
    // The text and the button title are compared with the localized strings, so the test holds in
    // whichever language is loaded.
    tip->showWindow();
    EXPECT_EQ(tip->pinOrIpTimeout_multiText()->stringValue(),
              localizedString("PinOrIpTimeout_MultiText"));
    EXPECT_EQ(tip->pinOrIpTimeout_button()->title(), localizedString("ConfirmButton"));
    tip->pinOrIpTimeout_button()->click();
    EXPECT_FALSE(tip->isVisible());
}
