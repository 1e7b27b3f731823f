#include <QFile>
#include <QNetworkInterface>

#include "platform/HostEnvironment.h"

namespace kavora {
namespace {

class LinuxHostEnvironment final : public HostEnvironment {
public:
    std::optional<QByteArray> readFile(const QString& path) const override {
        // Files under /proc and /sys report a size of 0: read until the end, not by size.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return file.readAll();
    }

    QList<NetworkInterfaceEntry> networkInterfaces() const override {
        QList<NetworkInterfaceEntry> entries;
        for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
            NetworkInterfaceEntry entry;
            entry.name = iface.name();
            const auto flags = iface.flags();
            entry.isUp = flags.testFlag(QNetworkInterface::IsUp) &&
                         flags.testFlag(QNetworkInterface::IsRunning);
            entry.isLoopback = flags.testFlag(QNetworkInterface::IsLoopBack);
            for (const QNetworkAddressEntry& address : iface.addressEntries()) {
                if (address.ip().protocol() == QAbstractSocket::IPv4Protocol)
                    entry.ipv4Addresses.append(address.ip().toString());
            }
            entries.append(entry);
        }
        return entries;
    }
};

}  // namespace

std::shared_ptr<const HostEnvironment> makeLinuxHostEnvironment() {
    return std::make_shared<LinuxHostEnvironment>();
}

}  // namespace kavora
