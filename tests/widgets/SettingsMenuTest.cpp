// The gear menu: its items and their states as stored when it is built, what each shared item
// stores and posts, and the About, sender-name and Log items of the screen that popped it.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>

#include "WidgetTestUtil.h"
#include "core/AppNotifications.h"
#include "core/UserDefaultsKeys.h"
#include "core/settings.h"
#include "platform/UserDefaults.h"
#include "widgets/SettingsMenu.h"

using namespace kavora;

namespace {

struct GearMenu : ::testing::Test {
    UserDefaults& defaults = UserDefaults::standard();
    int about = 0;
    int name = 0;
    int log = 0;

    void TearDown() override {
        defaults.removeObjectForKey(kKavoraMacClientAutoAccept);
        defaults.removeObjectForKey(kKeepScreenRatioKey);
    }
    std::unique_ptr<QMenu> build() {
        return std::unique_ptr<QMenu>(SettingsMenu::build(
            {[this] { ++about; }, [this] { ++name; }, [this] { ++log; }, {}}, nullptr));
    }
    // The items: About, name, cast request (its sub-menu), keep aspect, log.
    static QAction* item(QMenu& menu, int index) { return menu.actions().at(index); }
    static QAction* subItem(QMenu& menu, int index) {
        return item(menu, 2)->menu()->actions().at(index);
    }
};

// The third name is watched only to prove that this menu does not post it.
const std::vector<QString> kNames = {kCastRequestSetChange, kMaintainAspectRatioSetChange,
                                     kChangeAspectAtCasting};

}  // namespace

// Each row is stored first and the menu built afterwards, because the check marks are compared
// with the values present at build time. The aspect mark is the inverse of the stored number: 1
// gives unchecked, 0 gives checked.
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
        // A row without a value has to remove the key, since the row before it left "false" in the
        // shared defaults.
        if (c.autoAccept)
            defaults.setString(kKavoraMacClientAutoAccept, c.autoAccept);
        else
            defaults.removeObjectForKey(kKavoraMacClientAutoAccept);
        settings::setKeepAspectValue(c.keepAspect);
        const std::unique_ptr<QMenu> menu = build();
        EXPECT_EQ(menu->title(), "setButtonMenu");
        QStringList titles;
        for (QAction* action : menu->actions()) {
            titles << action->text();
            EXPECT_TRUE(action->shortcut().isEmpty());
        }
        EXPECT_EQ(titles, QStringList({"About Kavora", "Sender Name…", "Cast Invitations",
                                       "Keep Aspect Ratio", "Collect Logs"}));
        // The lines below dereference the sub-menu, so its absence ends the whole test here
        // instead of crashing it.
        ASSERT_TRUE(item(*menu, 2)->menu());
        EXPECT_EQ(item(*menu, 2)->menu()->actions().size(), 2);
        EXPECT_EQ(subItem(*menu, 0)->isChecked(), c.autoAcceptChecked);
        EXPECT_EQ(subItem(*menu, 1)->isChecked(), c.needAuthChecked);
        EXPECT_EQ(item(*menu, 3)->isChecked(), c.aspectChecked);
    }
}

// The steps form one chain, not independent cases: each starts from what the one before stored.
// "needAuth" turns "true" into "false" and "autoAccept" turns it back; the two "aspect" presses
// take 1 to 0 and back to 1. Reordering rows therefore changes the expected values.
TEST_F(GearMenu, EachItemStoresAndPostsWhatTheApplicationMenuFollows) {
    defaults.setString(kKavoraMacClientAutoAccept, "true");
    settings::setKeepAspectValue(1);
    // The stored values are those expected after the press, while the post counts cover that
    // single step.
    struct Step {
        const char* item;
        QString autoAccept;
        std::int64_t keepAspect;
        int castRequestPosts, aspectPosts;
    };
    const Step steps[] = {
        {"needAuth", "false", 1, 1, 0}, {"autoAccept", "true", 1, 1, 0},
        {"aspect", "true", 0, 0, 1},    {"aspect", "true", 1, 0, 1},
        {"about", "true", 1, 0, 0},     {"name", "true", 1, 0, 0},
        {"log", "true", 1, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.item);
        const std::unique_ptr<QMenu> menu = build();  // built anew at every press
        // Made after the menu and destroyed at the end of the pass, so that it counts this press
        // alone, starting from zero.
        test::PostCounter posts(kNames);
        // Comparing two char pointers with == would compare addresses, hence the QString.
        const QString which = QString::fromLatin1(s.item);
        QAction* action = which == "needAuth"     ? subItem(*menu, 1)
                          : which == "autoAccept" ? subItem(*menu, 0)
                          : which == "aspect"     ? item(*menu, 3)
                          : which == "about"      ? item(*menu, 0)
                          : which == "name"       ? item(*menu, 1)
                                                  : item(*menu, 4);
        // The action is fired without showing the menu. The checks follow at once with no event
        // loop in between, so storing and posting must be finished when this returns.
        action->trigger();
        EXPECT_EQ(defaults.stringForKey(kKavoraMacClientAutoAccept), s.autoAccept);
        EXPECT_EQ(settings::getKeepAspectValue(), s.keepAspect);
        EXPECT_EQ(posts.count(kCastRequestSetChange), s.castRequestPosts);
        EXPECT_EQ(posts.count(kMaintainAspectRatioSetChange), s.aspectPosts);
        // Only the casting screen's menu tells a running cast.
        EXPECT_EQ(posts.count(kChangeAspectAtCasting), 0);
    }
    // Seven presses were made, yet each callback ran once: the other items do not reach them.
    EXPECT_EQ(about, 1);
    EXPECT_EQ(name, 1);
    EXPECT_EQ(log, 1);
    // The next press shows what the last choices stored.
    const std::unique_ptr<QMenu> next = build();
    // The steps ended with "true" and 1 stored, which a new menu shows as automatic accept checked
    // and aspect unchecked.
    EXPECT_TRUE(subItem(*next, 0)->isChecked());
    EXPECT_FALSE(item(*next, 3)->isChecked());
}
