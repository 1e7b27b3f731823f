#pragma once
// What this machine tells about itself: its system files (/proc, /sys), its network interfaces
// and the user the process runs for. The process reads them through one replaceable environment,
// so tests decide what the machine looks like.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace kavora {

struct NetworkInterfaceEntry {
    QString name;
    bool isUp = false;  // administratively up and running
    bool isLoopback = false;
    QStringList ipv4Addresses;  // dotted texts, in the system's order
};

class HostEnvironment {
public:
    virtual ~HostEnvironment() = default;
    // The whole content of a file, or none when it cannot be read.
    virtual std::optional<QByteArray> readFile(const QString& path) const = 0;
    // The targets of the symbolic links in a folder (/proc/self/fd), by entry name; empty when
    // the folder cannot be read.
    virtual QMap<QString, QString> linkTargets(const QString& folder) const = 0;
    // Every interface, in the system's order.
    virtual QList<NetworkInterfaceEntry> networkInterfaces() const = 0;
    // The name the user database gives the user the process runs as; empty when it has none.
    virtual QString userName() const = 0;
};

// The environment the process reads, as the application (or a test) installed it; until then
// an environment that tells nothing. Any thread.
std::shared_ptr<const HostEnvironment> hostEnvironment();
void setHostEnvironment(std::shared_ptr<const HostEnvironment> environment);

}  // namespace kavora
