// A discovery answer as any device on the network may send it.
#include <cstddef>
#include <cstdint>

#include "discovery/DiscoveryReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray payload(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (auto device = kavora::DiscoveryReply::parse(payload, QStringLiteral("192.168.1.20"))) {
        (void)device->mDevicename();
    }
    kavora::DiscoveryReply::parseHexField(payload);
    kavora::DiscoveryReply::parseDecimalField(payload);
    return 0;
}
