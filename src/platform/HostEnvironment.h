#pragma once
// What this machine tells about itself: its system files (/proc, /sys) and its network
// interfaces. The process reads them through one replaceable environment, so tests decide what
// the machine looks like.
#include <QByteArray>
#include <QList>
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
    // Every interface, in the system's order.
    virtual QList<NetworkInterfaceEntry> networkInterfaces() const = 0;
};

// The machine itself.
std::shared_ptr<const HostEnvironment> makeLinuxHostEnvironment();

// The environment the process reads (the machine's unless replaced); any thread.
std::shared_ptr<const HostEnvironment> hostEnvironment();
// Replaces it; none goes back to the machine's (tests).
void setHostEnvironment(std::shared_ptr<const HostEnvironment> environment);

}  // namespace kavora
