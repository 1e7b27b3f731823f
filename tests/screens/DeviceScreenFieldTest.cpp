// The IP/PIN field of the list and search screens: the typing rules, the suggestions, the gear
// button's menu position and the background clicks.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "core/KavoraGlobalDatabase.h"
#include "core/Timings.h"
#include "discovery/IpSuggestionPopup.h"
#include "discovery/SearchDeviceViewController.h"
#include "discovery/ShowDeviceViewController.h"
#include "rig/DeviceScreensRig.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

struct Screens : ::testing::Test {
    test::DeviceScreensRig rig;
    void SetUp() override {
        // No receiver answers here: an ageing pass would show the search screen in the middle
        // of a case, so none runs while the test lasts.
        Timings::current().discoveredAgeing = 600000;
        rig.makeScreens();
    }
    std::vector<std::pair<DeviceScreenBase*, test::RecordingConnector*>> both() {
        return {{rig.screens->search(), rig.searchConnector},
                {rig.screens->list(), rig.listConnector}};
    }
    // Shows the screen in the active window, as a user's click finds it. The offscreen platform
    // activates a pop-up (the suggestions, a menu) a little after it opens; one that an earlier
    // case closed before that takes the activation, and with it the window's focus changes.
    void show(DeviceScreenBase* screen) {
        rig.screens->list()->showContentView(screen);
        QCoreApplication::processEvents();
        rig.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.window, 10000));
    }
};

// Types each character as a key with that text (any script, not only the keyboard's ASCII).
void typeText(QWidget* field, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
    }
}

}  // namespace

TEST_F(Screens, TypingRules) {
    struct Case {
        const char* what;
        QString before;
        QString typed;
        bool tipShows;
        QString after;
        bool refused = false;  // by the field's formatter: the edit has no effect at all
    };
    const Case cases[] = {
        {"an address", "192.168.1", "0", false, "192.168.10"},
        {"a CJK character is refused", "10.0", QString::fromUtf8("中"), false, "10.0", true},
        {"so is U+0100: digits, letters and the full stop only", "ab", QString(QChar(0x100)), false,
         "ab", true},
        {"a sixteenth character is refused", "192.168.100.100", "7", false, "192.168.100.100",
         true},
        {"no typing while the connecting tip shows", "10", "5", true, "10"},
    };
    for (auto [screen, connector] : both()) {
        show(screen);
        EXPECT_TRUE(screen->isContentView());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(screen->metaObject()->className()) + ": " + c.what);
            screen->setIpOrPinText(c.before);
            connector->connectTipVisible = c.tipShows;
            screen->showInputEmptyTip();
            screen->ipOrPinEdit()->setFocus();
            screen->ipOrPinEdit()->end(false);
            typeText(screen->ipOrPinEdit(), c.typed);
            EXPECT_EQ(screen->ipOrPinEdit()->text(), c.after);
            EXPECT_EQ(screen->tmpEditVal(), c.after);
            // Typing hides the input-empty tip (unless it had no effect at all).
            EXPECT_EQ(screen->inputEmptyTip()->isHidden(), !c.tipShows && !c.refused);
            connector->connectTipVisible = false;
        }
        // The value the handshake reads has the letters in upper case.
        screen->setIpOrPinText("abcdwxyz");
        EXPECT_EQ(screen->ipOrPinText(), "ABCDWXYZ");
        // Return and the connect button both start the handshake.
        connector->calls.clear();
        QTest::keyClick(screen->ipOrPinEdit(), Qt::Key_Return);
        screen->ipOrPinButton()->click();
        EXPECT_EQ(connector->calls, QStringList({"packIpOrPinConnect", "packIpOrPinConnect"}));
    }
}

TEST_F(Screens, SuggestionsOnTheFirstClickAfterFocusNewestFirstFilteredByPrefix) {
    KavoraGlobal::db_insertOrUpdate_connectByIp({{"192.168.1.20", "Hall", 300}});
    KavoraGlobal::db_insertOrUpdate_connectByIp({{"10.0.0.5", " ", 500}});
    KavoraGlobal::db_insertOrUpdate_connectByIp({{"192.168.4.2", "Lab <b>2</b>", 400}});
    for (auto [screen, connector] : both()) {
        SCOPED_TRACE(screen->metaObject()->className());
        show(screen);
        screen->clearIpTextField();
        IpSuggestionPopup* popup = screen->autoComplete();
        TextFieldExpand* field = screen->ipOrPinEdit();
        field->clearFocus();
        QTest::mouseClick(field, Qt::LeftButton);  // gains focus with this click
        ASSERT_TRUE(test::waitUntil([&] { return popup->isVisible(); }));
        QStringList shown;
        for (const DeviceInformation& item : popup->items())
            shown << item.deviceIP;
        EXPECT_EQ(shown, QStringList({"10.0.0.5", "192.168.4.2", "192.168.1.20"}));
        EXPECT_EQ(popup->popup()->model()->index(0, 0).data().toString(), "10.0.0.5");
        EXPECT_EQ(popup->popup()->model()->index(1, 0).data().toString(),
                  "192.168.4.2  (Lab <b>2</b>)");

        popup->close();
        QTest::mouseClick(field, Qt::LeftButton);  // a second click: no suggestions
        test::spin(30);
        EXPECT_FALSE(popup->isVisible());

        QTest::keyClicks(field, "192.1");
        EXPECT_EQ(popup->items().size(), 2);
        QTest::keyClicks(field, "68.4");
        ASSERT_EQ(popup->items().size(), 1);
        EXPECT_EQ(popup->items().first().deviceIP, "192.168.4.2");
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);  // emptied: every record again
        EXPECT_EQ(popup->items().size(), 3);

        connector->calls.clear();
        popup->selectRow(2);
        EXPECT_EQ(connector->calls, QStringList({"connectBySuggestion 192.168.1.20"}));
        EXPECT_EQ(field->text(), "192.168.1.20");
        EXPECT_FALSE(popup->isVisible());
    }
}

TEST_F(Screens, GearMenuOpensAtTheSamePointWhereverTheButtonIsPressed) {
    for (auto [screen, connector] : both()) {
        SCOPED_TRACE(screen->metaObject()->className());
        show(screen);
        ButtonExpand* gear = screen->setButton();
        EXPECT_EQ(gear->identifier(),
                  screen == rig.screens->list() ? "showViewSetButton" : "searchViewSetButton");
        const QPoint expected = screen->mapToGlobal(QPoint(18, 630 - 185));
        for (const QPoint press :
             {QPoint(1, gear->height() / 2), QPoint(gear->width() - 2, gear->height() / 2)}) {
            QTest::mouseMove(gear, press);
            QTest::mousePress(gear, Qt::LeftButton, {}, press);
            QMenu* menu = screen->settingsMenu();
            ASSERT_TRUE(menu);
            ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }));
            EXPECT_EQ(menu->pos(), expected);
            menu->hide();
            QTest::mouseRelease(gear, Qt::LeftButton, {}, press);
        }
        // The About, name and Log items are the screen's.
        const QList<QAction*> items = screen->settingsMenu()->actions();
        ASSERT_EQ(items.size(), 5);
        items[0]->trigger();
        items[1]->trigger();
        items[4]->trigger();
        // The other screens' gear callbacks do nothing here.
        QMenu* last = screen->settingsMenu();
        const QMouseEvent event(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton,
                                Qt::LeftButton, {});
        screen->connectView_buttonExpand_mouseDownOperator(event);
        screen->castView_buttonExpand_mouseDownOperator(event);
        if (screen == rig.screens->list())
            screen->searchView_buttonExpand_mouseDownOperator(event);
        else
            screen->showView_buttonExpand_mouseDownOperator(event);
        EXPECT_EQ(screen->settingsMenu(), last);
    }
    EXPECT_EQ(rig.aboutShown, 2);
    EXPECT_EQ(rig.nameShown, 2);
    EXPECT_EQ(rig.logArchives, 2);
}

TEST_F(Screens, TenRapidBackgroundClicksOpenTheLogFolderAndClicksTakeTheFocus) {
    for (auto [screen, connector] : both()) {
        SCOPED_TRACE(screen->metaObject()->className());
        show(screen);
        QStringList revealed;
        screen->setRevealFolder([&](const QString& folder) { revealed << folder; });
        for (int i = 0; i < 9; ++i)
            QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(700, 40));
        EXPECT_TRUE(revealed.isEmpty());
        QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(700, 40));
        ASSERT_EQ(revealed.size(), 1);
        EXPECT_TRUE(revealed.first().endsWith("com.kavora.KavoraPub"));

        // A click takes the focus from the field; the list screen leaves it while connecting.
        connector->connectTipVisible = true;
        screen->ipOrPinEdit()->setFocus();
        QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(700, 300), 1000);
        EXPECT_EQ(screen->ipOrPinEdit()->hasFocus(), screen == rig.screens->list());
        connector->connectTipVisible = false;
        screen->ipOrPinEdit()->setFocus();
        QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(700, 300), 1000);
        EXPECT_FALSE(screen->ipOrPinEdit()->hasFocus());
    }
}
