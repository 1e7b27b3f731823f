/*
 * Answers questions about the machine from the file system, Qt's interface list and the user
 * database. Each method asks the system afresh and the object holds no state between calls.
 * Failures come back as an empty result: nullopt for a file, a missing entry for a link, an empty
 * string for the user.
 */
#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QNetworkInterface>

#include "platform/linux/LinuxPlatform.h"

namespace kavora {
namespace {

class LinuxHostEnvironment final : public HostEnvironment {
public:
    std::optional<QByteArray> readFile(const QString& path) const override {
        // Files under /proc and /sys report a size of 0: read until the end, not by size.
        QFile file(path);
        // nullopt means the file could not be opened; an empty file gives an empty array.
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return file.readAll();
    }

    QMap<QString, QString> linkTargets(const QString& folder) const override {
        QMap<QString, QString> targets;
        const QDir dir(folder);
        for (const QString& name :
             dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            // The links of /proc name things that are no files ("socket:[4711]"): read them as
            // they are, never resolved.
            char target[256];
            const QByteArray link = QFile::encodeName(dir.filePath(name));
            // readlink adds no terminator and cuts long targets silently. A result that fills all
            // 256 bytes may be cut, so it is left out; 255 bytes still pass.
            const ssize_t n = ::readlink(link.constData(), target, sizeof target);
            if (n > 0 && n < ssize_t(sizeof target))
                targets.insert(name, QFile::decodeName(QByteArray(target, n)));
        }
        return targets;
    }

    QList<NetworkInterfaceEntry> networkInterfaces() const override {
        QList<NetworkInterfaceEntry> entries;
        for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
            NetworkInterfaceEntry entry;
            entry.name = iface.name();
            const auto flags = iface.flags();
            // Both flags are needed: an interface that is enabled but has no running link counts
            // as down.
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

    QString userName() const override {
        const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf gives -1 when it knows no limit; 16384 bytes are used then.
        QByteArray buffer(size > 0 ? size : 16384, '\0');
        passwd entry{};
        passwd* found = nullptr;
        // A user without an entry is no error for getpwuid_r: it returns 0 and leaves found null.
        // The name points into buffer, so it is copied into the QString before buffer goes.
        if (getpwuid_r(getuid(), &entry, buffer.data(), size_t(buffer.size()), &found) != 0 ||
            !found || !found->pw_name)
            return {};
        return QString::fromLocal8Bit(found->pw_name);
    }
};

}  // namespace

std::shared_ptr<const HostEnvironment> makeLinuxHostEnvironment() {
    return std::make_shared<LinuxHostEnvironment>();
}

}  // namespace kavora
