#pragma once
// Who the inbound stream server says it is: its RSA key and the hardware address mixed into its
// challenge answer, both from the preferences (kKavoraStreamServerKeyFile,
// kKavoraStreamServerHardwareAddress).
#include <QString>
#include <array>
#include <optional>
#include <string>

namespace kavora {

struct StreamServerIdentity {
    std::string pemKey;  // empty: no key could be read (wiped when the identity goes)
    std::array<unsigned char, 6> hwaddr{};
    ~StreamServerIdentity();
};

// The key file the preferences name, or the default one in the preferences folder.
QString streamServerKeyPath();
// 12 hexadecimal digits, with or without colons between pairs; none for anything else.
std::optional<std::array<unsigned char, 6>> parseHardwareAddress(const QString& text);
// Reads both; a key file that is missing, unreadable or readable by others is logged and left
// out, a hardware address that does not parse is logged and replaced by the machine's.
StreamServerIdentity loadStreamServerIdentity();

}  // namespace kavora
