#pragma once
// Who listens on a local TCP port, read from the kernel's socket tables (/proc/net/tcp and tcp6)
// and matched against this process's open descriptors (/proc/self/fd), both through the host
// environment.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <cstdint>
#include <optional>
#include <set>

namespace kavora {

enum class PortListener {
    Nobody,   // no socket listens on the port
    Ours,     // one of the listening sockets is this process's
    Another,  // only other processes listen on it
};

// The inodes of the sockets in one /proc/net/tcp* table that listen on the port.
std::set<std::uint64_t> listeningSocketInodes(const QByteArray& table, std::uint16_t port);
// The socket inodes among the link targets of a /proc/<pid>/fd folder ("socket:[<inode>]").
std::set<std::uint64_t> socketInodesOfDescriptors(const QMap<QString, QString>& links);

// None, with the reason in *error, when the socket tables cannot be read.
std::optional<PortListener> whoListensOn(std::uint16_t port, QString* error = nullptr);

}  // namespace kavora
