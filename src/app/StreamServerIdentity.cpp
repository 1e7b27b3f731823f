#include "app/StreamServerIdentity.h"

#include <QStandardPaths>
#include <algorithm>

#include "core/Logger.h"
#include "core/NetworkHelpers.h"
#include "core/UserDefaultsKeys.h"
#include "platform/UserDefaults.h"
#include "streamserver/rsakey_file.h"

namespace kavora {

StreamServerIdentity::~StreamServerIdentity() {
    std::fill(pemKey.begin(), pemKey.end(), '\0');
}

QString streamServerKeyPath() {
    const QString stored = UserDefaults::standard().stringForKey(kKavoraStreamServerKeyFile);
    if (!stored.isEmpty()) return stored;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/Kavora/streamserver-key.pem";
}

std::optional<std::array<unsigned char, 6>> parseHardwareAddress(const QString& text) {
    QString digits = text.trimmed();
    if (digits.count(':') == 5) digits.remove(':');
    if (digits.size() != 12) return std::nullopt;
    std::array<unsigned char, 6> bytes{};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        bytes[size_t(i)] = static_cast<unsigned char>(digits.mid(2 * i, 2).toUInt(&ok, 16));
        if (!ok || !digits[2 * i].isLetterOrNumber() || !digits[2 * i + 1].isLetterOrNumber())
            return std::nullopt;
    }
    return bytes;
}

StreamServerIdentity loadStreamServerIdentity() {
    StreamServerIdentity identity;
    const QString path = streamServerKeyPath();
    char* text = nullptr;
    const int result = rsakey_read_pem_file(path.toLocal8Bit().constData(), &text);
    if (result >= 0) {
        identity.pemKey.assign(text, size_t(result));
        rsakey_free_pem_text(text);
    } else if (result == RSAKEY_FILE_EXPOSED) {
        KVLogError("the stream server key {} may be read by others: not used", path);
    } else {
        KVLogWarn("no stream server key at {} ({}): challenges are answered unsigned", path,
                  result);
    }

    const QString stored =
        UserDefaults::standard().stringForKey(kKavoraStreamServerHardwareAddress);
    std::optional<std::array<unsigned char, 6>> hwaddr;
    if (!stored.isEmpty()) {
        hwaddr = parseHardwareAddress(stored);
        if (!hwaddr)
            KVLogWarn("{} is not a hardware address: {}", kKavoraStreamServerHardwareAddress,
                      stored);
    }
    if (!hwaddr) hwaddr = parseHardwareAddress(KavoraGlobal::getMineMacAddress());
    if (hwaddr) identity.hwaddr = *hwaddr;
    return identity;
}

}  // namespace kavora
