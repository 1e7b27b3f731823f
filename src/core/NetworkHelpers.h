#pragma once
// This machine's own IPv4 address and hardware address, and the IPv4 text test.
//
// The own address is that of one interface: the one a setting names ("KavoraNetworkInterface"),
// else the interface of the default route, else the first interface that is up, not loopback and
// not a container or virtual bridge. Everything is read through the host environment.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "platform/HostEnvironment.h"

namespace kavora {

struct OwnInterface {
    QString name;
    QString address;  // dotted IPv4 text, never 127.0.0.1
};

// The interface of the lowest-metric default route in the text of /proc/net/route; empty when
// there is none.
QString defaultRouteInterface(const QByteArray& procNetRoute);
// The choice described above; configured is the setting's interface name (empty: none).
std::optional<OwnInterface> chooseOwnInterface(const QList<NetworkInterfaceEntry>& interfaces,
                                               const QString& defaultRoute,
                                               const QString& configured);
// The choice on this machine, without logging.
std::optional<OwnInterface> ownInterface();

// The own interface's hardware address as six two-digit lower-case hexadecimal numbers separated
// by ":", or the empty text when there is no such interface or its address cannot be read.
QString primary_mac_address_text();

namespace KavoraGlobal {

// The own interface's IPv4 address; writes "mine ipaddress = <address>" to the system log.
std::optional<QString> getMineIPAddress();
// Exactly the texts that inet_pton accepts for IPv4: four decimal numbers 0-255 with dots.
bool isValidIPAddress(const QString& text);
// primary_mac_address_text without the colons: 12 hexadecimal digits, or the empty text.
QString getMineMacAddress();

}  // namespace KavoraGlobal
}  // namespace kavora
