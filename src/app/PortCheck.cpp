#include "app/PortCheck.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QList>

namespace kavora {
namespace {

constexpr char kListenState[] = "0A";  // TCP_LISTEN in the tables' "st" column

}  // namespace

std::set<std::uint64_t> listeningSocketInodes(const QByteArray& table, std::uint16_t port) {
    // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode"
    // with the local address as hexadecimal "ADDRESS:PORT".
    std::set<std::uint64_t> inodes;
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 10 || fields[3] != kListenState) continue;
        const QByteArray& local = fields[1];
        const qsizetype colon = local.lastIndexOf(':');
        bool portOk = false;
        if (colon < 0 || local.mid(colon + 1).toUInt(&portOk, 16) != port || !portOk) continue;
        bool inodeOk = false;
        const std::uint64_t inode = fields[9].toULongLong(&inodeOk);
        if (inodeOk && inode != 0) inodes.insert(inode);
    }
    return inodes;
}

std::set<std::uint64_t> socketInodesOfDescriptors(const QString& fdFolder) {
    std::set<std::uint64_t> inodes;
    const QDir dir(fdFolder);
    for (const QString& name : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        char target[64];
        const QByteArray link = QFile::encodeName(dir.filePath(name));
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n <= 0) continue;
        // Socket descriptors link to "socket:[<inode>]".
        const QByteArray text(target, n);
        if (!text.startsWith("socket:[") || !text.endsWith(']')) continue;
        bool ok = false;
        const std::uint64_t inode = text.mid(8, text.size() - 9).toULongLong(&ok);
        if (ok) inodes.insert(inode);
    }
    return inodes;
}

std::optional<PortListener> whoListensOn(std::uint16_t port, QString* error) {
    std::set<std::uint64_t> listening;
    bool anyTable = false;
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly)) continue;  // tcp6 is missing without IPv6
        anyTable = true;
        listening.merge(listeningSocketInodes(file.readAll(), port));
    }
    if (!anyTable) {
        if (error) *error = QStringLiteral("cannot read /proc/net/tcp");
        return std::nullopt;
    }
    if (listening.empty()) return PortListener::Nobody;
    const std::set<std::uint64_t> ours = socketInodesOfDescriptors(QStringLiteral("/proc/self/fd"));
    for (const std::uint64_t inode : listening)
        if (ours.count(inode)) return PortListener::Ours;
    return PortListener::Another;
}

}  // namespace kavora
