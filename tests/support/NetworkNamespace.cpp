/*
 * Wraps the ip tool to make a network namespace, fill it with a veth pair and delete it again.
 * NetworkNamespace::create must succeed before addMulticastLink or a command built by exec can
 * work, since both address the namespace by name.
 */
#include "support/NetworkNamespace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QStandardPaths>

#include "support/TestUtil.h"

namespace kavora::test {
QString ipTool() {
    // Given a folder list, findExecutable searches those folders instead of PATH, so the sbin
    // folders count even when the user's PATH lacks them.
    return QStandardPaths::findExecutable("ip", {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
}

bool runIp(const QStringList& arguments, QString* output) {
    QString out;
    const int rc = runProgram(ipTool(), arguments, &out, 20000);
    if (output) *output = out;
    if (rc != 0)
        ADD_FAILURE() << "ip " << arguments.join(' ').toStdString() << ": " << out.toStdString();
    return rc == 0;
}

NetworkNamespace::NetworkNamespace(const QString& prefix, const QString& suffix)
    : name_(QStringLiteral("%1-%2-%3").arg(prefix).arg(::getpid()).arg(suffix)) {}

NetworkNamespace::~NetworkNamespace() {
    // Only a namespace that this object added is deleted; one of the same name that made create()
    // fail stays.
    if (created_) runProgram(ipTool(), {"netns", "del", name_});
}

bool NetworkNamespace::create(QString* why) {
    QString out;
    // Calls runProgram and not runIp, so a refusal comes back in why and the caller decides
    // whether it is a test failure.
    if (runProgram(ipTool(), {"netns", "add", name_}, &out) != 0) {
        *why = out;
        return false;
    }
    created_ = true;
    return true;
}

QStringList NetworkNamespace::exec(const QString& program, const QStringList& arguments) const {
    return QStringList{"netns", "exec", name_, program} + arguments;
}

bool NetworkNamespace::addMulticastLink(const QString& prefix) const {
    // Linux allows 15 characters in an interface name. A process id can take seven and the final
    // letter one, which leaves seven for the prefix.
    const QString a = QStringLiteral("%1%2a").arg(prefix).arg(::getpid());
    const QString b = QStringLiteral("%1%2b").arg(prefix).arg(::getpid());
    // "-n" makes ip work inside the namespace, so both ends are created there and vanish with it.
    if (!runIp({"-n", name_, "link", "add", a, "type", "veth", "peer", "name", b})) return false;
    if (!runIp({"-n", name_, "addr", "add", "192.0.2.1/24", "dev", a})) return false;
    if (!runIp({"-n", name_, "addr", "add", "192.0.2.2/24", "dev", b})) return false;
    for (const QString& link : {QStringLiteral("lo"), a, b})
        if (!runIp({"-n", name_, "link", "set", link, "up"})) return false;
    return true;
}

QString whyNoAnnouncementNamespace() {
    if (::geteuid() != 0) return QStringLiteral("needs root for network namespaces");
    if (ipTool().isEmpty()) return QStringLiteral("needs the ip tool (iproute2)");
    for (const char* tool : {"avahi-daemon", "avahi-browse", "dbus-daemon"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool),
                                           {"/usr/sbin", "/usr/bin", "/sbin", "/bin"})
                .isEmpty())
            return QStringLiteral("needs %1").arg(QLatin1String(tool));
    }
    return {};
}

}  // namespace kavora::test
