// The application menu's states and actions, and the status item's picture.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <thread>

#include "app/AppMenu.h"
#include "app/StatusItem.h"
#include "core/AppNotifications.h"
#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "core/UserDefaultsKeys.h"
#include "core/settings.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/TestUtil.h"

namespace kavora {
namespace {

// Tests the menu without a delegate and with no callbacks given to it. The bar is declared before
// the menu built on it, and items refers into that menu, so these members must keep their order.
class AppMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both settings live in process-wide defaults, so without this the initial check marks
        // would depend on the test that ran before.
        UserDefaults::standard().removeObjectForKey(kKavoraMacClientAutoAccept);
        UserDefaults::standard().removeObjectForKey(kKeepScreenRatioKey);
        KavoraGlobal::resetForTesting();
        // Counts the posts of this notification, so that tests can tell a changed setting from one
        // that was also announced.
        token = NotificationCenter::defaultCenter().addObserver(
            kChangeAspectAtCasting, nullptr, [this](const Notification&) { ++aspectPosts; });
    }
    void TearDown() override {
        // The observer captures this fixture, while the notification centre lives on after the
        // test.
        NotificationCenter::defaultCenter().removeObserver(token);
        KavoraGlobal::resetForTesting();
    }

    QMenuBar bar;
    AppMenu menu{&bar, {}};
    const AppMenu::Items& items = menu.items();
    int aspectPosts = 0;
    NotificationCenter::Token token = 0;
};

// Each case stores a value, builds the menu and then looks at both the marks and what is stored
// afterwards. Only the absent value is filled in, with "true"; an unknown text such as "maybe" is
// left alone and neither item is checked.
TEST_F(AppMenuTest, AutoAcceptStatesFollowTheStoredValue) {
    struct Case {
        const char* name;
        std::optional<QString> stored;
        bool autoAccept, needAuth;  // after initMenus
        QString storedAfter;
    };
    const Case cases[] = {
        {"absent: auto-accept, and stored", std::nullopt, true, false, "true"},
        {"true", QString("true"), true, false, "true"},
        {"false", QString("false"), false, true, "false"},
        {"other text: as laid out, nothing stored", QString("maybe"), false, false, "maybe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bar and menu for each case keep the check marks of one case from reaching the
        // next.
        QMenuBar freshBar;
        AppMenu fresh(&freshBar, {});
        if (c.stored)
            UserDefaults::standard().setString(kKavoraMacClientAutoAccept, *c.stored);
        else
            UserDefaults::standard().removeObjectForKey(kKavoraMacClientAutoAccept);
        fresh.initMenus();
        EXPECT_EQ(fresh.items().castRequest_subMenuAutoAccept->isChecked(), c.autoAccept);
        EXPECT_EQ(fresh.items().castRequest_subMenuNeedAuth->isChecked(), c.needAuth);
        EXPECT_EQ(UserDefaults::standard().stringForKey(kKavoraMacClientAutoAccept), c.storedAfter);
    }
}

// All steps share one menu, so their order is part of the test: "garbage" and the absent value are
// expected to leave the marks set by the "false" before them.
TEST_F(AppMenuTest, AGearMenuChangeAppliesOnlyTrueAndFalse) {
    UserDefaults::standard().setString(kKavoraMacClientAutoAccept, "true");
    menu.initMenus();
    struct Step {
        std::optional<QString> stored;
        bool autoAccept, needAuth;
    };
    const Step steps[] = {
        {QString("false"), false, true},
        {QString("garbage"), false, true},  // unchanged
        {std::nullopt, false, true},        // unchanged, and nothing stored
        {QString("true"), true, false},
    };
    for (const Step& s : steps) {
        if (s.stored)
            UserDefaults::standard().setString(kKavoraMacClientAutoAccept, *s.stored);
        else
            UserDefaults::standard().removeObjectForKey(kKavoraMacClientAutoAccept);
        menu.castRequestSetChange();
        EXPECT_EQ(items.castRequest_subMenuAutoAccept->isChecked(), s.autoAccept);
        EXPECT_EQ(items.castRequest_subMenuNeedAuth->isChecked(), s.needAuth);
    }
    EXPECT_TRUE(UserDefaults::standard().hasStoredValue(kKavoraMacClientAutoAccept));
}

// Goes through the actions themselves, as a click would. The two items exclude each other, and
// each choice is stored at once as "true" or "false".
TEST_F(AppMenuTest, ChoosingAnAutoAcceptItemChecksItAndStoresItsValue) {
    menu.initMenus();
    items.castRequest_subMenuNeedAuth->trigger();
    EXPECT_TRUE(items.castRequest_subMenuNeedAuth->isChecked());
    EXPECT_FALSE(items.castRequest_subMenuAutoAccept->isChecked());
    EXPECT_EQ(UserDefaults::standard().stringForKey(kKavoraMacClientAutoAccept), "false");
    items.castRequest_subMenuNeedAuth->trigger();  // choosing the checked item keeps it checked
    EXPECT_TRUE(items.castRequest_subMenuNeedAuth->isChecked());
    items.castRequest_subMenuAutoAccept->trigger();
    EXPECT_TRUE(items.castRequest_subMenuAutoAccept->isChecked());
    EXPECT_FALSE(items.castRequest_subMenuNeedAuth->isChecked());
    EXPECT_EQ(UserDefaults::standard().stringForKey(kKavoraMacClientAutoAccept), "true");
}

// The stored number and the mark are opposites: 1 is unchecked and 0 is checked. Starting from 1,
// the first trigger gives 0 with a mark and the second gives 1 without one.
TEST_F(AppMenuTest, KeepAspectToggledTwiceRestoresValueAndCheckMark) {
    settings::initKeepAspectValue();  // the first start stores 1: unchecked
    menu.initMenus();
    EXPECT_FALSE(items.maintainAspectRatio->isChecked());
    items.maintainAspectRatio->trigger();
    EXPECT_EQ(settings::getKeepAspectValue(), 0);
    EXPECT_TRUE(items.maintainAspectRatio->isChecked());
    items.maintainAspectRatio->trigger();
    EXPECT_EQ(settings::getKeepAspectValue(), 1);
    EXPECT_FALSE(items.maintainAspectRatio->isChecked());
    EXPECT_EQ(aspectPosts, 0);  // not casting: nothing is sent

    // The setting changes in the same way during casting, but now each toggle is announced too:
    // two triggers make two posts, and the value is back at 1.
    KavoraGlobal::setIsCasting(true);
    items.maintainAspectRatio->trigger();
    items.maintainAspectRatio->trigger();
    EXPECT_EQ(aspectPosts, 2);
    EXPECT_EQ(settings::getKeepAspectValue(), 1);
}

// Titles are checked after initMenus(). The help menu and the entry inside it share one key, so
// they must show the same text.
TEST_F(AppMenuTest, TitlesComeFromTheTextTable) {
    menu.initMenus();
    const std::pair<QAction*, const char*> titled[] = {
        {items.about, "KavoraMenuItem_About"},
        {items.deviceName, "KavoraMenuItem_DeviceName"},
        {items.castRequest, "KavoraMenuItem_CastRequest"},
        {items.castRequest_subMenuAutoAccept, "KavoraMenuSubItem_AutoAccept"},
        {items.castRequest_subMenuNeedAuth, "KavoraMenuSubItem_NeedAuth"},
        {items.allowBackControl, "KavoraMenuItem_AllowBackControl"},
        {items.maintainAspectRatio, "KavoraMenuItem_MaintainAspectRatio"},
        {items.help, "KavoraMenuItem_Help"},
        {items.helpSubItem, "KavoraMenuItem_Help"},
        {items.reportIssue, "KavoraMenuItem_ReportIssue"},
        {items.getLogs, "KavoraMenuItem_Log"},
    };
    for (const auto& [item, key] : titled) {
        SCOPED_TRACE(key);
        // Checked apart from the title, because a key absent from the table could otherwise go
        // unnoticed: both sides of the comparison below depend on the same lookup.
        EXPECT_TRUE(hasLocalizedString(key));
        EXPECT_EQ(item->text(), localizedString(key));
    }
    EXPECT_EQ(items.quit->text(), "Quit Kavora for XJ");
}

// The flag is set on a thread that has ended before the check, so the picture can follow only
// through work passed on to this thread, which waitUntil lets run. Both directions are tested.
TEST(StatusItem, PictureFollowsTheCastingFlagFromAnyThread) {
    KavoraGlobal::resetForTesting();
    QMenu menu;
    KavoraGlobal::initStatusItem(&menu);
    StatusItem* item = KavoraGlobal::statusItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->pictureName(), kStatusPictureNormal);
    std::thread([] { KavoraGlobal::setIsCasting(true); }).join();
    EXPECT_TRUE(test::waitUntil([&] { return item->pictureName() == kStatusPictureActive; }));
    std::thread([] { KavoraGlobal::setIsCasting(false); }).join();
    EXPECT_TRUE(test::waitUntil([&] { return item->pictureName() == kStatusPictureNormal; }));
    // Resets the global state while the local menu given to the status item still exists.
    KavoraGlobal::resetForTesting();
}

TEST(StatusItem, BothPicturesAreDrawnAtTheirSize) {
    for (const char* name : {kStatusPictureNormal, kStatusPictureActive}) {
        const QIcon icon = statusPicture(name);
        ASSERT_FALSE(icon.isNull()) << name;
        // value(0) yields an invalid size for an empty list, so an icon without pictures fails the
        // comparison instead of reading past the end.
        EXPECT_EQ(icon.availableSizes().value(0), QSize(21, 18)) << name;
    }
    // Compares pixels, since two icons of the right size could still show the same picture.
    EXPECT_NE(statusPicture(kStatusPictureNormal).pixmap(QSize(21, 18)).toImage(),
              statusPicture(kStatusPictureActive).pixmap(QSize(21, 18)).toImage());
    EXPECT_TRUE(statusPicture("icon_unknown").isNull());
}

}  // namespace
}  // namespace kavora
