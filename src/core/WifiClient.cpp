/*
 * Derives the network state from the monitor's report and the own interface, and signals when it
 * differs from the last one kept. Both the monitor's signal and a repeating timer lead to
 * recheck(), which compares a fresh state with last_. Monitoring must be started for this;
 * currentNetwork() works without it.
 */
#include "core/WifiClient.h"

#include <QCoreApplication>
#include <QPointer>

#include "core/Logger.h"
#include "core/Timings.h"

namespace kavora {
namespace {

// A machine without a connection manager: the own interface's address alone decides.
class NoConnectionManager final : public WifiMonitor {
public:
    WifiStatus status() const override { return {}; }
};

}  // namespace

NetworkState evaluateNetwork(const WifiStatus& wifi, const std::optional<OwnInterface>& own) {
    NetworkState state;
    state.onNetwork = wifi.wifiActive || own.has_value();
    if (!state.onNetwork) return state;
    if (wifi.wifiActive) state.interfaceName = wifi.interfaceName;
    // An active Wi-Fi connection reported without an interface name borrows the own interface's
    // name.
    if (state.interfaceName.isEmpty() && own) state.interfaceName = own->name;
    // The SSID counts only while Wi-Fi is active; the connection name is used without that
    // condition, so a wired connection can supply it.
    if (wifi.wifiActive && !wifi.ssid.isEmpty())
        state.name = wifi.ssid;
    else if (!wifi.connectionName.isEmpty())
        state.name = wifi.connectionName;
    else
        state.name = state.interfaceName;
    return state;
}

WifiClient::WifiClient(QObject* parent) : QObject(parent) {
    connect(&recheckTimer_, &QTimer::timeout, this, &WifiClient::recheck);
}

WifiClient& WifiClient::sharedWiFiClient() {
    // Owned by the application object, so it goes with it (and with its D-Bus connections).
    static QPointer<WifiClient> client;
    // QPointer turns null when the application object deletes the client, so no dangling pointer
    // is returned.
    if (!client) client = new WifiClient(QCoreApplication::instance());
    return *client;
}

void WifiClient::setMonitor(std::unique_ptr<WifiMonitor> monitor) {
    disconnect(monitorConnection_);
    monitor_ = std::move(monitor);
    // Before monitoring starts the monitor is only stored, and startMonitoringEvent() connects it.
    // A null monitor is accepted: the next monitor() call puts a NoConnectionManager in its place.
    if (monitoring_ && monitor_)
        monitorConnection_ =
            connect(monitor_.get(), &WifiMonitor::statusChanged, this, &WifiClient::recheck);
}

WifiMonitor& WifiClient::monitor() const {
    if (!monitor_) monitor_ = std::make_unique<NoConnectionManager>();
    return *monitor_;
}

WifiStatus WifiClient::monitorStatus() const {
    return monitor().status();
}

NetworkState WifiClient::currentNetwork() const {
    return evaluateNetwork(monitorStatus(), ownInterface());
}

void WifiClient::startMonitoringEvent() {
    if (monitoring_) return;
    monitoring_ = true;
    monitorConnection_ =
        connect(&monitor(), &WifiMonitor::statusChanged, this, &WifiClient::recheck);
    // The starting state is the baseline and is not signalled; only later differences are.
    last_ = currentNetwork();
    KVSysLog("network monitoring: {} \"{}\" on {}", last_.onNetwork ? "on" : "off", last_.name,
             last_.interfaceName);
    recheckTimer_.start(static_cast<int>(Timings::current().networkRecheck));
}

void WifiClient::stopMonitoringEvent() {
    monitoring_ = false;
    disconnect(monitorConnection_);
    recheckTimer_.stop();
}

void WifiClient::recheck() {
    NetworkState now = currentNetwork();
    if (now == last_) return;
    // Losing the network leaves the new state without an interface name, so the previous one is
    // told: after "wlan0" goes down the signal still says "wlan0". It must be read before last_ is
    // overwritten.
    const QString interfaceName =
        now.interfaceName.isEmpty() ? last_.interfaceName : now.interfaceName;
    last_ = std::move(now);
    emit ssidDidChangeForWiFiInterfaceWithName(interfaceName);
}

namespace KavoraGlobal {

bool isConnectWIFI() {
    return WifiClient::sharedWiFiClient().currentNetwork().onNetwork;
}

QString getCurrentSSID() {
    return WifiClient::sharedWiFiClient().currentNetwork().name;
}

}  // namespace KavoraGlobal
}  // namespace kavora
