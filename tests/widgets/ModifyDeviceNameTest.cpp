/*
 * Exercises the window in which the user names this device, from typing or pasting through confirm
 * or cancel to the stored setting. The window is one shared instance and the settings are the
 * standard ones, so state outlives a test and the fixture resets it before each. Confirming cleans
 * the text, stores it, closes the window and, during a connection, posts a notification; a blank
 * result stores nothing and shows a hint instead. The cleaning rules are also checked on their own
 * through a static function that needs no window.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "WidgetTestUtil.h"
#include "core/KavoraGlobal.h"
#include "core/UserDefaultsKeys.h"
#include "platform/UserDefaults.h"
#include "widgets/FlatButton.h"
#include "widgets/ModifyDeviceNameWindowController.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetNotifications.h"

using namespace kavora;

namespace {

// Both the defaults and the window outlive the fixture, which only borrows them.
struct SenderName : ::testing::Test {
    UserDefaults& defaults = UserDefaults::standard();
    ModifyDeviceNameWindowController* window =
        ModifyDeviceNameWindowController::sharedInteractionTipWindow();
    TextFieldExpand* field = window->modifyDeviceName_editBox();

    void SetUp() override {
        KavoraGlobal::resetForTesting();
        defaults.removeObjectForKey(kKavoraMacClientName);
        defaults.setString(kKavoraClientFirstTimeInstall, kIsFirstTimeInstall);
        // Cancelling at the first start stores the login name, so the variable is set to a value
        // the test can compare with.
        qputenv("USER", "kavora-tester");
        // A blank name at the first start leaves an identifier on the confirm button. The window
        // is shared, so it would otherwise reach the next test.
        window->modifyDeviceName_confirmButton()->setIdentifier({});
    }
    void TearDown() override {
        window->close();
        KavoraGlobal::resetForTesting();
    }
    QString stored() const { return defaults.stringForKey(kKavoraMacClientName); }
};

}  // namespace

// The limit counts UTF-16 units, as QString::size() does, not visible characters. In the second
// case twelve letters leave room for one unit, but the next character needs two, so twelve units
// remain. Each Chinese character takes one unit, so 13 of the 17 are kept.
TEST_F(SenderName, APasteOfTwentyCharactersKeepsTheFirstThirteenUnits) {
    window->showForDeviceNameItem();
    struct Case {
        QString pasted;
        QString kept;
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLM"},
        // A cut between the halves of a surrogate pair drops the lone half.
        {QString("ABCDEFGHIJKL") + QString::fromUtf8("\xF0\x9F\x93\xBA") + "XYZ", "ABCDEFGHIJKL"},
        {QString::fromUtf8("会议室会议室会议室会议室会议室会议"),
         QString::fromUtf8("会议室会议室会议室会议室会")},
    };
    for (const auto& c : cases) {
        field->clear();
        QGuiApplication::clipboard()->setText(c.pasted);
        field->paste();
        EXPECT_EQ(field->text(), c.kept);
        EXPECT_LE(field->text().size(), 13);
    }
}

// Control characters go wherever they stand, spaces only at the ends: the one before the 1
// survives. Confirming also clears the first-start mark, even when the window was opened from the
// menu item.
TEST_F(SenderName, ConfirmStoresTheTrimmedNameWithoutControlCharacters) {
    window->showForDeviceNameItem();
    field->setText(QString::fromUtf8("  Ro\x01om\x7f 1\t "));
    window->modifyDeviceName_confirmButtonClickAction();
    EXPECT_EQ(stored(), "Room 1");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(defaults.stringForKey(kKavoraClientFirstTimeInstall), kNotFirstTimeInstall);
}

TEST_F(SenderName, ABlankNameShowsTheHintStoresNothingAndAnEditHidesIt) {
    window->showForFirstStart();
    field->setText("   ");
    window->modifyDeviceName_confirmButtonClickAction();
    EXPECT_FALSE(window->modifyDeviceName_InputEmptyTip()->isHidden());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(defaults.hasStoredValue(kKavoraMacClientName));
    EXPECT_EQ(defaults.stringForKey(kKavoraClientFirstTimeInstall), kNotFirstTimeInstall);
    EXPECT_EQ(window->modifyDeviceName_confirmButton()->identifier(), kFirstNoDeviceName);

    // Sends real key events, so the field sees an edit by the user rather than a text set by the
    // program.
    QTest::keyClicks(field, "x");
    EXPECT_TRUE(window->modifyDeviceName_InputEmptyTip()->isHidden());
    field->setText("\x01\x02");  // only control characters: blank too
    window->modifyDeviceName_confirmButtonClickAction();
    EXPECT_FALSE(window->modifyDeviceName_InputEmptyTip()->isHidden());
    window->close();
    // isHidden() tells whether the hint itself was hidden. isVisible() would be false in a closed
    // window in any case and prove nothing.
    EXPECT_TRUE(window->modifyDeviceName_InputEmptyTip()->isHidden()) << "closing hides the hint";
}

// Only the cancel at the first start writes a name, and it takes the login name, not the typed
// text. This way the device has a name even if the user never chooses one.
TEST_F(SenderName, FirstStartCancelStoresTheLoginName) {
    window->showForFirstStart();
    EXPECT_TRUE(window->isFloating());
    field->setText("typed but cancelled");
    window->modifyDeviceName_cancelButtonClickAction();
    EXPECT_EQ(stored(), "kavora-tester");
    EXPECT_EQ(defaults.stringForKey(kKavoraClientFirstTimeInstall), kNotFirstTimeInstall);
    EXPECT_TRUE(window->modifyDeviceName_confirmButton()->identifier().isEmpty());

    // A later cancel from the menu changes nothing, and the menu shows the stored name.
    defaults.setString(kKavoraMacClientName, "Desk 4");
    window->showForDeviceNameItem();
    field->setText("Other");
    window->modifyDeviceName_cancelButtonClickAction();
    EXPECT_EQ(stored(), "Desk 4");
    window->showForDeviceNameItem();
    EXPECT_EQ(field->text(), "Desk 4");
}

// The name is stored in both situations, but the notification goes out only while a connection is
// on. The counter is never reset, so its total of 1 at the end also shows that the blank confirm
// posted nothing.
TEST_F(SenderName, SendClientInformationIsPostedOnlyWhileConnecting) {
    test::PostCounter posts({kSendClientInformation});
    window->showForDeviceNameItem();
    field->setText("Outside");
    window->modifyDeviceName_confirmButtonClickAction();
    EXPECT_EQ(posts.total(), 0);

    KavoraGlobal::setIsConnecting(true);
    window->showForDeviceNameItem();
    field->setText(" In session ");
    QTest::keyRelease(field, Qt::Key_Return);  // Return in the field confirms too
    EXPECT_EQ(posts.total(), 1);
    EXPECT_EQ(stored(), "In session");

    window->showForDeviceNameItem();
    field->setText(" ");
    window->modifyDeviceName_confirmButtonClickAction();  // blank: nothing stored or posted
    EXPECT_EQ(posts.total(), 1);
}

TEST(SenderNameRules, SanitizedNames) {
    struct Case {
        QString in;
        QString out;
    };
    // Only the control characters themselves are removed, not what follows them: the escape
    // sequence loses its first character and leaves "[31m" as plain text. The 17 letters are cut
    // to 13, and an input with nothing printable gives an empty string, which confirming treats as
    // blank.
    const Case cases[] = {
        {"Room 1", "Room 1"},
        {"  Room\r\n", "Room"},
        {"Ro\nom", "Room"},  // line breaks inside would split a text command
        {QString::fromUtf8("A\x1b[31mB"), "A[31mB"},
        {"abcdefghijklmnopq", "abcdefghijklm"},
        {"\t\x7f", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModifyDeviceNameWindowController::sanitizedDeviceName(c.in), c.out)
            << c.in.toStdString();
}
