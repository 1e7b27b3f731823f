/*
 * Checks that the first start turns keep-aspect on and that a later start leaves the stored value
 * alone.
 */
#include <gtest/gtest.h>

#include "core/FirstStart.h"
#include "core/UserDefaultsKeys.h"
#include "core/settings.h"
#include "platform/UserDefaults.h"

using namespace kavora;

TEST(Settings, FirstStartSetsKeepAspectOnceAndLaterStartsKeepTheUsersChoice) {
    UserDefaults& defaults = UserDefaults::standard();
    // The standard defaults are shared with other tests, and a marker left there would make this
    // look like a later start.
    defaults.removeObjectForKey(kKavoraClientFirstTimeInstall);
    defaults.removeObjectForKey(kKeepScreenRatioKey);
    EXPECT_EQ(settings::getKeepAspectValue(), 0);  // absent reads 0

    markFirstStart();
    EXPECT_EQ(settings::getKeepAspectValue(), 1);
    EXPECT_EQ(defaults.stringForKey(kKavoraClientFirstTimeInstall), kIsFirstTimeInstall);

    settings::setKeepAspectValue(0);  // the user's choice
    markFirstStart();                 // a later start
    EXPECT_EQ(settings::getKeepAspectValue(), 0);
    EXPECT_TRUE(defaults.hasStoredValue(kKeepScreenRatioKey));
}
