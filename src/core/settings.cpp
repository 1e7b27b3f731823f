/*
 * Reads and writes one integer preference straight through the standard UserDefaults, with no copy
 * kept here that could differ from it.
 */
#include "core/settings.h"

#include "core/UserDefaultsKeys.h"
#include "platform/UserDefaults.h"

namespace kavora {
void settings::initKeepAspectValue() {
    if (UserDefaults::standard().integerForKey(kKeepScreenRatioKey) == 0) setKeepAspectValue(1);
}

std::int64_t settings::getKeepAspectValue() {
    return UserDefaults::standard().integerForKey(kKeepScreenRatioKey);
}

void settings::setKeepAspectValue(std::int64_t value) {
    UserDefaults::standard().setInteger(kKeepScreenRatioKey, value);
}

}  // namespace kavora
