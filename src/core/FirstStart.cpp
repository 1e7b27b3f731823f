/*
 * Any stored value counts as the marker, whatever its content; the marker is written before the
 * keep-aspect value is initialised.
 */
#include "core/FirstStart.h"

#include "core/UserDefaultsKeys.h"
#include "core/settings.h"
#include "platform/UserDefaults.h"

namespace kavora {

void markFirstStart() {
    UserDefaults& defaults = UserDefaults::standard();
    if (defaults.hasStoredValue(kKavoraClientFirstTimeInstall)) return;
    defaults.setString(kKavoraClientFirstTimeInstall, kIsFirstTimeInstall);
    settings::initKeepAspectValue();
}

}  // namespace kavora
