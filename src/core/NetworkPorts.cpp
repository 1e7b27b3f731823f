/*
 * Holds one process-wide table of ports and addresses, which settings can override. The macro
 * lists expand to one check per field, with the field's own name as the settings key, so renaming
 * a field also renames its setting.
 */
#include "core/NetworkPorts.h"

#include "platform/UserDefaults.h"

namespace kavora {

NetworkPorts& NetworkPorts::current() {
    static NetworkPorts table;
    return table;
}

void NetworkPorts::reset() {
    // Assigns into the same object, so references from current() stay valid.
    current() = NetworkPorts{};
}

void NetworkPorts::loadOverrides(const UserDefaults& defaults) {
    const QVariantMap values = defaults.group(QStringLiteral("NetworkPorts"));
// Text that is no number, or a value like 70000, leaves the field unchanged; 0 is accepted.
#define KAVORA_PORT_LOAD(name, fallback)                                               \
    if (values.contains(QStringLiteral(#name))) {                                      \
        bool ok = false;                                                               \
        const int port = values.value(QStringLiteral(#name)).toInt(&ok);               \
        if (ok && port >= 0 && port <= 65535) name = static_cast<std::uint16_t>(port); \
    }
    KAVORA_NETWORK_PORTS(KAVORA_PORT_LOAD)
#undef KAVORA_PORT_LOAD
#define KAVORA_ADDRESS_LOAD(name, fallback)     \
    if (values.contains(QStringLiteral(#name))) \
        name = values.value(QStringLiteral(#name)).toString();
    KAVORA_NETWORK_ADDRESSES(KAVORA_ADDRESS_LOAD)
#undef KAVORA_ADDRESS_LOAD
}

}  // namespace kavora
