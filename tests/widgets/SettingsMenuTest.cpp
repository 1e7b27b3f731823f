// The gear menu: its items and their states as stored when it is built, what each item stores
// and posts, and the About and Log items of the screen that popped it.
#include <gtest/gtest.h>

#include <QAction>

#include "WidgetTestUtil.h"
#include "core/AppNotifications.h"
#include "core/UserDefaultsKeys.h"
#include "core/settings.h"
#include "platform/UserDefaults.h"
#include "widgets/ModifyDeviceNameWindowController.h"
#include "widgets/SettingsMenu.h"

using namespace kavora;

namespace {

struct GearMenu : ::testing::Test {
    UserDefaults& defaults = UserDefaults::standard();
    int about = 0;
    int log = 0;

    void TearDown() override {
        defaults.removeObjectForKey(kKavoraMacClientAutoAccept);
        defaults.removeObjectForKey(kKeepScreenRatioKey);
        defaults.removeObjectForKey(kKavoraMacClientName);
        ModifyDeviceNameWindowController::sharedInteractionTipWindow()->close();
    }
    SettingsMenu::Actions actions(bool casting = false) {
        return {[this] { ++about; }, [this] { ++log; }, casting};
    }
};

const std::vector<QString> kNames = {kCastRequestSetChange, kMaintainAspectRatioSetChange,
                                     kChangeAspectAtCasting};

}  // namespace

TEST_F(GearMenu, ItemsInOrderWithTheStatesStoredWhenBuilt) {
    struct Case {
        const char* autoAccept;  // nullptr: none stored
        std::int64_t keepAspect;
        bool autoAcceptChecked, needAuthChecked, aspectChecked;
    };
    const Case cases[] = {
        {"true", 1, true, false, false},  // the value after the first start: aspect unchecked
        {"false", 0, false, true, true},
        {nullptr, 1, false, false, false},  // absent: neither sub-item
        {"yes", 0, false, false, true},     // another text: neither
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoAccept ? c.autoAccept : "(none)");
        if (c.autoAccept)
            defaults.setString(kKavoraMacClientAutoAccept, c.autoAccept);
        else
            defaults.removeObjectForKey(kKavoraMacClientAutoAccept);
        settings::setKeepAspectValue(c.keepAspect);
        SettingsMenu menu(actions());
        EXPECT_EQ(menu.title(), "setButtonMenu");
        QStringList titles;
        for (QAction* item : menu.actions())
            titles << item->text();
        EXPECT_EQ(titles, QStringList({"About Kavora", "Sender Name…", "Cast Invitations",
                                       "Keep Aspect Ratio", "Collect Logs"}));
        EXPECT_EQ(menu.castRequestMenu()->actions().size(), 2);
        EXPECT_EQ(menu.autoAcceptItem()->isChecked(), c.autoAcceptChecked);
        EXPECT_EQ(menu.needAuthItem()->isChecked(), c.needAuthChecked);
        EXPECT_EQ(menu.maintainAspectRatioItem()->isChecked(), c.aspectChecked);
        for (QAction* item : menu.actions())
            EXPECT_TRUE(item->shortcut().isEmpty());
    }
}

TEST_F(GearMenu, EachItemStoresAndPostsWhatTheApplicationMenuFollows) {
    defaults.setString(kKavoraMacClientAutoAccept, "true");
    settings::setKeepAspectValue(1);
    struct Step {
        const char* item;
        bool casting;
        QString autoAccept;
        std::int64_t keepAspect;
        int castRequestPosts, aspectPosts, castingPosts;
    };
    const Step steps[] = {
        {"needAuth", false, "false", 1, 1, 0, 0}, {"autoAccept", false, "true", 1, 1, 0, 0},
        {"aspect", false, "true", 0, 0, 1, 0},    {"aspect", false, "true", 1, 0, 1, 0},
        {"aspect", true, "true", 0, 0, 1, 1},  // the casting screen's menu also tells the cast
        {"about", false, "true", 0, 0, 0, 0},     {"log", false, "true", 0, 0, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.item);
        SettingsMenu menu(actions(s.casting));  // built anew at every press
        test::PostCounter posts(kNames);
        const QString item = QString::fromLatin1(s.item);
        QAction* action = item == "needAuth"     ? menu.needAuthItem()
                          : item == "autoAccept" ? menu.autoAcceptItem()
                          : item == "aspect"     ? menu.maintainAspectRatioItem()
                          : item == "about"      ? menu.aboutItem()
                                                 : menu.logItem();
        action->trigger();
        EXPECT_EQ(defaults.stringForKey(kKavoraMacClientAutoAccept), s.autoAccept);
        EXPECT_EQ(settings::getKeepAspectValue(), s.keepAspect);
        EXPECT_EQ(posts.count(kCastRequestSetChange), s.castRequestPosts);
        EXPECT_EQ(posts.count(kMaintainAspectRatioSetChange), s.aspectPosts);
        EXPECT_EQ(posts.count(kChangeAspectAtCasting), s.castingPosts);
    }
    EXPECT_EQ(about, 1);
    EXPECT_EQ(log, 1);
    // The next press shows what the last choices stored.
    SettingsMenu next(actions());
    EXPECT_TRUE(next.autoAcceptItem()->isChecked());
    EXPECT_TRUE(next.maintainAspectRatioItem()->isChecked());
}

TEST_F(GearMenu, TheNameItemOpensTheSenderNameWindowWithTheStoredName) {
    defaults.setString(kKavoraMacClientName, "Studio Mac");
    SettingsMenu menu(actions());
    test::Host host;
    menu.nameItem()->trigger();
    auto* window = ModifyDeviceNameWindowController::sharedInteractionTipWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->modifyDeviceName_editBox()->text(), "Studio Mac");
    EXPECT_TRUE(window->modifyDeviceName_editBox()->hasFocus() ||
                window->focusWidget() == window->modifyDeviceName_editBox());
}
