/*
 * Finds out whose socket listens on a port by comparing inode numbers: those of the listening
 * sockets in the kernel's tables against those behind this process's descriptors. whoListensOn
 * joins the two parsers and never touches the port itself. The answer is a snapshot that can be
 * outdated as soon as it returns.
 */
#include "app/PortCheck.h"

#include <QList>

#include "platform/HostEnvironment.h"

namespace kavora {
namespace {

constexpr char kListenState[] = "0A";  // TCP_LISTEN in the tables' "st" column

}  // namespace

std::set<std::uint64_t> listeningSocketInodes(const QByteArray& table, std::uint16_t port) {
    // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode"
    // with the local address as hexadecimal "ADDRESS:PORT".
    std::set<std::uint64_t> inodes;
    const QList<QByteArray> lines = table.split('\n');
    // Starts at 1 to skip the heading row. The queue pair and the timer pair are one field each,
    // which puts the inode at index 9.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 10 || fields[3] != kListenState) continue;
        const QByteArray& local = fields[1];
        const qsizetype colon = local.lastIndexOf(':');
        bool portOk = false;
        // For port 8080 a local address of "0100007F:1F90" matches, as hexadecimal 1F90 is 8080.
        // Text that fails to parse yields 0, so portOk keeps it from matching port 0.
        if (colon < 0 || local.mid(colon + 1).toUInt(&portOk, 16) != port || !portOk) continue;
        bool inodeOk = false;
        const std::uint64_t inode = fields[9].toULongLong(&inodeOk);
        if (inodeOk && inode != 0) inodes.insert(inode);
    }
    return inodes;
}

std::set<std::uint64_t> socketInodesOfDescriptors(const QMap<QString, QString>& links) {
    std::set<std::uint64_t> inodes;
    for (const QString& target : links) {
        if (!target.startsWith(QLatin1String("socket:[")) || !target.endsWith(QLatin1Char(']')))
            continue;
        bool ok = false;
        // Drops the 8 characters of "socket:[" and the closing bracket: "socket:[12345]" has 14
        // characters, so 14 - 9 = 5 are kept.
        const std::uint64_t inode = target.mid(8, target.size() - 9).toULongLong(&ok);
        if (ok) inodes.insert(inode);
    }
    return inodes;
}

std::optional<PortListener> whoListensOn(std::uint16_t port, QString* error) {
    const std::shared_ptr<const HostEnvironment> host = hostEnvironment();
    std::set<std::uint64_t> listening;
    bool anyTable = false;
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        const std::optional<QByteArray> table = host->readFile(QString::fromLatin1(path));
        if (!table) continue;  // tcp6 is missing without IPv6
        anyTable = true;
        listening.merge(listeningSocketInodes(*table, port));
    }
    if (!anyTable) {
        if (error) *error = QStringLiteral("cannot read /proc/net/tcp");
        return std::nullopt;
    }
    if (listening.empty()) return PortListener::Nobody;
    const std::set<std::uint64_t> ours =
        socketInodesOfDescriptors(host->linkTargets(QStringLiteral("/proc/self/fd")));
    // One shared inode is enough for Ours, even when another process listens on the same port too.
    for (const std::uint64_t inode : listening)
        if (ours.count(inode)) return PortListener::Ours;
    return PortListener::Another;
}

}  // namespace kavora
