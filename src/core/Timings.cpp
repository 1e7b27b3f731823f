/*
 * Keeps one process-wide table, made on first use, whose fields can be put back to their defaults
 * or overwritten from settings.
 */
#include "core/Timings.h"

#include "platform/UserDefaults.h"

namespace kavora {

Timings& Timings::current() {
    static Timings table;
    return table;
}

void Timings::reset() {
    current() = Timings{};
}

void Timings::loadOverrides(const UserDefaults& defaults) {
    const QVariantMap values = defaults.group(QStringLiteral("Timings"));
// Expands to one block per field; a value that is negative or no integer leaves the field as it
// was, while 0 is accepted.
#define KAVORA_TIMING_LOAD(name, fallback)                                     \
    if (values.contains(QStringLiteral(#name))) {                              \
        bool ok = false;                                                       \
        const qint64 ms = values.value(QStringLiteral(#name)).toLongLong(&ok); \
        if (ok && ms >= 0) name = ms;                                          \
    }
    KAVORA_TIMINGS(KAVORA_TIMING_LOAD)
#undef KAVORA_TIMING_LOAD
}

}  // namespace kavora
