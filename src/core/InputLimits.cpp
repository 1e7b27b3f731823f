#include "core/InputLimits.h"

#include "platform/UserDefaults.h"

namespace kavora {

InputLimits& InputLimits::current() {
    static InputLimits table;
    return table;
}

void InputLimits::reset() {
    current() = InputLimits{};
}

void InputLimits::loadOverrides(const UserDefaults& defaults) {
    const QVariantMap values = defaults.group(QStringLiteral("InputLimits"));
#define KAVORA_INPUT_LIMIT_LOAD(name, fallback)                                   \
    if (values.contains(QStringLiteral(#name))) {                                 \
        bool ok = false;                                                          \
        const qint64 value = values.value(QStringLiteral(#name)).toLongLong(&ok); \
        if (ok && value > 0) name = value;                                        \
    }
    KAVORA_INPUT_LIMITS(KAVORA_INPUT_LIMIT_LOAD)
#undef KAVORA_INPUT_LIMIT_LOAD
}

}  // namespace kavora
