/*
 * Works out which network interface stands for this machine and reports its IPv4 and hardware
 * addresses. ownInterface collects the routing table, the setting and the interface list, and
 * chooseOwnInterface decides among them; the address getters all go through it, so they follow the
 * same rules. Route parsing and the choice work purely on their arguments. Nothing is cached here,
 * so two getters called in turn may see different interfaces if the network changes between them.
 */
#include "core/NetworkHelpers.h"

#include <arpa/inet.h>

#include <QList>
#include <QRegularExpression>
#include <cstdio>

#include "core/Logger.h"
#include "core/UserDefaultsKeys.h"
#include "platform/UserDefaults.h"

namespace kavora {
namespace {

constexpr unsigned kRouteUp = 0x1;  // RTF_UP

// Container and virtual-machine bridges hold addresses that no receiver can reach.
bool isVirtualInterface(const QString& name) {
    // "br-" includes the hyphen, so an ordinary bridge such as "br0" is not excluded.
    static const char* const kPrefixes[] = {"docker", "veth", "virbr", "br-"};
    for (const char* prefix : kPrefixes)
        if (name.startsWith(QLatin1String(prefix))) return true;
    return false;
}

std::optional<QString> usableAddress(const NetworkInterfaceEntry& entry) {
    if (!entry.isUp) return std::nullopt;
    for (const QString& address : entry.ipv4Addresses)
        if (address != QLatin1String("127.0.0.1") && KavoraGlobal::isValidIPAddress(address))
            return address;
    return std::nullopt;
}

std::optional<OwnInterface> ownOf(const NetworkInterfaceEntry& entry) {
    if (auto address = usableAddress(entry)) return OwnInterface{entry.name, *address};
    return std::nullopt;
}

// The pointer refers into the caller's list and is valid only while that list is alive and
// unchanged.
const NetworkInterfaceEntry* findNamed(const QList<NetworkInterfaceEntry>& interfaces,
                                       const QString& name) {
    for (const NetworkInterfaceEntry& entry : interfaces)
        if (entry.name == name) return &entry;
    return nullptr;
}

}  // namespace

QString defaultRouteInterface(const QByteArray& procNetRoute) {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ... (hexadecimal, after a header).
    QString best;
    qulonglong bestMetric = 0;
    const QList<QByteArray> lines = procNetRoute.split('\n');
    // Starts at 1 to pass over the header line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        // Also drops the empty piece that split leaves after the final line feed.
        if (fields.size() < 8) continue;
        bool flagsOk = false, metricOk = false;
        const unsigned flags = fields[3].toUInt(&flagsOk, 16);
        // The metric is decimal, unlike the flags, which are read as hexadecimal.
        const qulonglong metric = fields[6].toULongLong(&metricOk, 10);
        if (!flagsOk || !metricOk || !(flags & kRouteUp)) continue;
        // A default route has both destination and mask zero; a zero destination alone is not
        // enough.
        if (fields[1] != "00000000" || fields[7] != "00000000") continue;
        // Metrics 600 and then 100 select the second route; on a tie the earlier line stays.
        if (best.isEmpty() || metric < bestMetric) {
            best = QString::fromUtf8(fields[0]);
            bestMetric = metric;
        }
    }
    return best;
}

std::optional<OwnInterface> chooseOwnInterface(const QList<NetworkInterfaceEntry>& interfaces,
                                               const QString& defaultRoute,
                                               const QString& configured) {
    // A configured name is final: if it is missing or has no usable address, the result is empty
    // rather than another interface. It may name a virtual bridge, since that filter applies only
    // to the last search.
    if (!configured.isEmpty()) {
        const NetworkInterfaceEntry* entry = findNamed(interfaces, configured);
        return entry ? ownOf(*entry) : std::nullopt;
    }
    // A default-route interface without a usable address is not final; the search goes on through
    // the list.
    if (!defaultRoute.isEmpty()) {
        if (const NetworkInterfaceEntry* entry = findNamed(interfaces, defaultRoute))
            if (auto own = ownOf(*entry)) return own;
    }
    for (const NetworkInterfaceEntry& entry : interfaces) {
        if (entry.isLoopback || isVirtualInterface(entry.name)) continue;
        if (auto own = ownOf(entry)) return own;
    }
    return std::nullopt;
}

std::optional<OwnInterface> ownInterface() {
    const auto host = hostEnvironment();
    const QString route =
        defaultRouteInterface(host->readFile(QStringLiteral("/proc/net/route")).value_or(""));
    // An unreadable routing table counts as empty text, which yields no default route and leaves
    // the choice to the list.
    const QString configured =
        UserDefaults::standard().stringForKey(QString::fromLatin1(kKavoraNetworkInterface));
    return chooseOwnInterface(host->networkInterfaces(), route, configured);
}

QString primary_mac_address_text() {
    // The codes are those of the system's own interface lookup: 5 is "no such interface".
    constexpr unsigned kNotFound = 5;
    const auto own = ownInterface();
    const auto text = own ? hostEnvironment()->readFile(
                                QStringLiteral("/sys/class/net/%1/address").arg(own->name))
                          : std::nullopt;
    static const QRegularExpression kMac(
        QStringLiteral("^([0-9A-Fa-f]{1,2}):([0-9A-Fa-f]{1,2}):([0-9A-Fa-f]{1,2}):"
                       "([0-9A-Fa-f]{1,2}):([0-9A-Fa-f]{1,2}):([0-9A-Fa-f]{1,2})$"));
    // A missing interface or unreadable file becomes an empty match, so it shares the failure path
    // with malformed text. Trimming removes the line feed that ends the file's text.
    const QRegularExpressionMatch match =
        text ? kMac.match(QString::fromLatin1(text->trimmed())) : QRegularExpressionMatch();
    if (!match.hasMatch()) {
        std::printf("GetMACAddress returned 0x%08x\n", kNotFound);
        return {};
    }
    QStringList bytes;
    // Each number is padded to two digits, so "A" becomes "0a". The pattern has already ensured
    // that the conversion succeeds.
    for (int i = 1; i <= 6; ++i)
        bytes.append(QStringLiteral("%1").arg(match.captured(i).toUInt(nullptr, 16), 2, 16,
                                              QLatin1Char('0')));
    return bytes.join(QLatin1Char(':'));
}

namespace KavoraGlobal {

std::optional<QString> getMineIPAddress() {
    const auto own = ownInterface();
    std::optional<QString> address;
    if (own) address = own->address;
    KVSysLog("mine ipaddress = {}", address.value_or(QStringLiteral("(null)")));
    return address;
}

bool isValidIPAddress(const QString& text) {
    // The C conversion would stop at a zero character and accept what comes before it.
    if (text.isNull() || text.contains(QChar(0))) return false;
    in_addr address{};
    // inet_pton returns 1 only for a full dotted address, so short forms such as "10.1" are
    // refused. The parsed value itself is not used.
    return ::inet_pton(AF_INET, text.toUtf8().constData(), &address) == 1;
}

QString getMineMacAddress() {
    QString text = primary_mac_address_text();
    return text.remove(QLatin1Char(':'));
}

}  // namespace KavoraGlobal
}  // namespace kavora
