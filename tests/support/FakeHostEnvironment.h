#pragma once
// A machine as a test describes it: its system files and its network interfaces.
#include <QMap>

#include "platform/HostEnvironment.h"

namespace kavora::test {

class FakeHostEnvironment final : public HostEnvironment {
public:
    QMap<QString, QByteArray> files;
    QMap<QString, QString> links;  // by path: the target
    QList<NetworkInterfaceEntry> interfaces;
    QString user;

    std::optional<QByteArray> readFile(const QString& path) const override;
    QMap<QString, QString> linkTargets(const QString& folder) const override;
    QList<NetworkInterfaceEntry> networkInterfaces() const override { return interfaces; }
    QString userName() const override { return user; }

    // An interface that is up (or not), with these IPv4 addresses.
    void addInterface(const QString& name, QStringList ipv4, bool up = true, bool loopback = false);
    // A line of /proc/net/route for a default route through the interface.
    void addDefaultRoute(const QString& interfaceName, int metric = 0);
    // A copy becomes the process's host environment.
    void install() const;
};

// The machine's own environment again.
void restoreHostEnvironment();

}  // namespace kavora::test
