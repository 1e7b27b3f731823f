#pragma once
// The parts of NetworkManager's D-Bus interface that the Wi-Fi monitor reads: the manager's
// active and primary connections, each active connection's name, type, state, device and access
// point, the device's interface name and the access point's SSID. It owns NetworkManager's name
// on a (private) bus and answers from a thread of its own (FakeDBusService), so that blocking
// calls made on the main thread are answered.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include "support/FakeDBusService.h"

namespace kavora::test {

class FakeNetworkManagerObjects;

class FakeNetworkManager {
public:
    struct Connection {
        QString id;  // the connection's name
        QString type = QStringLiteral("802-11-wireless");
        QString interfaceName;
        QByteArray ssid;  // Wi-Fi only
        uint state = 2;   // activated
    };
    static Connection wifi(const QString& id, const QByteArray& ssid, const QString& iface);
    static Connection wired(const QString& id, const QString& iface);

    explicit FakeNetworkManager(const QString& busAddress);
    ~FakeNetworkManager();
    FakeNetworkManager(const FakeNetworkManager&) = delete;
    FakeNetworkManager& operator=(const FakeNetworkManager&) = delete;

    bool isServing() const { return serving_; }
    // New active connections, the first being the primary one; announced like NetworkManager.
    void setActiveConnections(const QList<Connection>& connections);
    // A new name for the access point of the connection at index, announced.
    void setSsid(int index, const QByteArray& ssid);
    // An access point's signal strength changes (NetworkManager reports this all the time).
    void announceStrength(int index);
    // Property reads answered so far.
    int readCount() const;

private:
    void announce(const QString& path, const QString& interface, const QVariantMap& changed);

    int generation_ = 0;
    QList<int> numbers_;  // object numbers of the current connections
    FakeDBusService service_;
    FakeNetworkManagerObjects* objects_;  // the service's
    bool serving_ = false;
};

}  // namespace kavora::test
