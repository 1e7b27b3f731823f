// The name this sender announces: the stored sender name, else the login name ($USER, else the
// user database through the host environment).
#include <gtest/gtest.h>

#include "core/SenderName.h"
#include "core/UserDefaultsKeys.h"
#include "platform/UserDefaults.h"
#include "support/FakeHostEnvironment.h"

namespace kavora {
namespace {

TEST(SenderName, TheStoredNameElseTheLoginName) {
    struct Case {
        const char* what;
        const char* stored;  // null: nothing stored
        const char* user;    // $USER
        const char* name;
    };
    const Case cases[] = {
        {"nothing stored: the login name", nullptr, "kavora-tester", "kavora-tester"},
        {"no $USER either: the user database", nullptr, "", "db-user"},
        {"an empty stored name counts as none", "", "kavora-tester", "kavora-tester"},
        {"the stored name", "Desk 4", "kavora-tester", "Desk 4"},
    };
    test::FakeHostEnvironment machine;
    machine.user = "db-user";
    machine.install();
    const QByteArray user = qgetenv("USER");
    UserDefaults& defaults = UserDefaults::standard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored)
            defaults.setString(kKavoraMacClientName, c.stored);
        else
            defaults.removeObjectForKey(kKavoraMacClientName);
        qputenv("USER", c.user);
        EXPECT_EQ(senderNameForReceiver(), c.name);
    }
    qputenv("USER", user);
    defaults.removeObjectForKey(kKavoraMacClientName);
    test::restoreHostEnvironment();
}

}  // namespace
}  // namespace kavora
