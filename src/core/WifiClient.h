#pragma once
// Whether this machine is on a network and the network's name, and an event when either changes.
//
// On a network: a Wi-Fi connection is active, or the own interface has an IPv4 address. The
// name: the Wi-Fi network's SSID, else the connection manager's name of the connection, else the
// interface name. Without a connection manager the address alone decides. Main thread only.
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

#include "core/NetworkHelpers.h"
#include "platform/WifiMonitor.h"

namespace kavora {

struct NetworkState {
    bool onNetwork = false;
    QString name;           // empty when not on a network
    QString interfaceName;  // the interface the state comes from

    bool operator==(const NetworkState&) const = default;
};

// The rule above, from what the connection manager reports and the own interface.
NetworkState evaluateNetwork(const WifiStatus& wifi, const std::optional<OwnInterface>& own);

class WifiClient : public QObject {
    Q_OBJECT
public:
    // The process's client (made on first use), watching the monitor the application installs;
    // until then it knows of no connection manager.
    static WifiClient& sharedWiFiClient();

    // Replaces the monitor (the application's, or in tests a private bus or a fake).
    void setMonitor(std::unique_ptr<WifiMonitor> monitor);
    WifiStatus monitorStatus() const;
    // The state now: the monitor's last report with the interfaces as they are.
    NetworkState currentNetwork() const;

    // Follows the state: at each report of the monitor and every networkRecheck ms (addresses
    // come and go without the connection manager), and tells of every change.
    void startMonitoringEvent();
    void stopMonitoringEvent();
    bool isMonitoring() const { return monitoring_; }

signals:
    // The state differs from the last one told; the interface the state comes (or came) from.
    void ssidDidChangeForWiFiInterfaceWithName(const QString& interfaceName);

private:
    explicit WifiClient(QObject* parent);
    WifiMonitor& monitor() const;
    void recheck();

    mutable std::unique_ptr<WifiMonitor> monitor_;
    QMetaObject::Connection monitorConnection_;
    QTimer recheckTimer_;
    bool monitoring_ = false;
    NetworkState last_;
};

namespace KavoraGlobal {

// WifiClient::currentNetwork's answer.
bool isConnectWIFI();
QString getCurrentSSID();

}  // namespace KavoraGlobal
}  // namespace kavora
