/*
 * Answers host queries from in-memory containers that a test fills, directly or through the add
 * methods. install() hands the process a snapshot, so later changes to this object show only after
 * another install(). restoreHostEnvironment() puts the Linux environment back.
 */
#include "support/FakeHostEnvironment.h"

#include "platform/linux/LinuxPlatform.h"

namespace kavora::test {

std::optional<QByteArray> FakeHostEnvironment::readFile(const QString& path) const {
    const auto it = files.constFind(path);
    if (it == files.constEnd()) return std::nullopt;
    return *it;
}

// Matches by path prefix, with a slash added so that "/a/fd" takes "/a/fd/3" as "3" but leaves
// "/a/fdinfo/3" out. Deeper links keep the rest of their path in the key.
QMap<QString, QString> FakeHostEnvironment::linkTargets(const QString& folder) const {
    QMap<QString, QString> targets;
    const QString prefix = folder + QLatin1Char('/');
    for (auto it = links.constBegin(); it != links.constEnd(); ++it)
        if (it.key().startsWith(prefix)) targets.insert(it.key().mid(prefix.size()), it.value());
    return targets;
}

void FakeHostEnvironment::addInterface(const QString& name, QStringList ipv4, bool up,
                                       bool loopback) {
    interfaces.append(NetworkInterfaceEntry{name, up, loopback, std::move(ipv4)});
}

void FakeHostEnvironment::addDefaultRoute(const QString& interfaceName, int metric) {
    QByteArray& table = files[QStringLiteral("/proc/net/route")];
    if (table.isEmpty())
        table =
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // A zero Destination with a zero Mask is what makes the line a default route.
    table += interfaceName.toUtf8() + "\t00000000\t0101A8C0\t0003\t0\t0\t" +
             QByteArray::number(metric) + "\t00000000\t0\t0\t0\n";
}

void FakeHostEnvironment::install() const {
    setHostEnvironment(std::make_shared<FakeHostEnvironment>(*this));
}

void restoreHostEnvironment() {
    setHostEnvironment(makeLinuxHostEnvironment());
}

}  // namespace kavora::test
