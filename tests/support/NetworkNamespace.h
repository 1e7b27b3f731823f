#pragma once
// Network namespaces for the tests that broadcast or announce on a network: a test makes its own
// (named after its process, so that parallel runs never meet), runs its helpers inside with
// "ip netns exec", and the guard removes them, with their veth ends, whatever happens. Needs root
// and iproute2.
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QStringList>

namespace kavora::test {

// The ip tool of iproute2; empty when it is not installed.
QString ipTool();
// Runs ip with the arguments; false, with a test failure saying why, when it fails.
bool runIp(const QStringList& arguments, QString* output = nullptr);

// Why an announcement test cannot run here (not root, no ip tool, no avahi-daemon, avahi-browse
// or dbus-daemon); empty when it can.
QString whyNoAnnouncementNamespace();

class NetworkNamespace {
public:
    // "<prefix>-<pid>-<suffix>"; made by create().
    NetworkNamespace(const QString& prefix, const QString& suffix);
    ~NetworkNamespace();
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    bool create(QString* why);
    const QString& name() const { return name_; }
    // ip's arguments that run a program inside: netns exec <name> <program> <arguments>.
    QStringList exec(const QString& program, const QStringList& arguments = {}) const;
    // Both ends of a veth pair inside, up with addresses on no real network (192.0.2.0/24 is
    // reserved for documentation), and the loopback up: links that carry multicast, for an
    // announcement and its browser. The ends are named "<prefix><pid>a" and "...b".
    bool addMulticastLink(const QString& prefix) const;

private:
    QString name_;
    bool created_ = false;
};

// For a helper that the test starts with "ip netns exec": whether this process runs in another
// network namespace than the one that started it. Inline, so that helpers need no test library.
inline bool inOwnNetworkNamespace() {
    auto netnsOf = [](const QString& pid) -> ino_t {
        struct stat st {};
        const QByteArray path = QStringLiteral("/proc/%1/ns/net").arg(pid).toLocal8Bit();
        return ::stat(path.constData(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t own = netnsOf(QStringLiteral("self"));
    const ino_t parent = netnsOf(QString::number(::getppid()));
    return own != 0 && parent != 0 && own != parent;
}

}  // namespace kavora::test
