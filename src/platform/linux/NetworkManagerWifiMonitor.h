#pragma once
// WifiMonitor over NetworkManager's D-Bus interface: reads the active connections, the Wi-Fi
// connection's access point and SSID, and re-reads them when NetworkManager reports a change.
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QStringList>
#include <QVariantMap>
#include <optional>

#include "platform/WifiMonitor.h"

namespace kavora {

class NetworkManagerWifiMonitor final : public WifiMonitor {
    Q_OBJECT
public:
    NetworkManagerWifiMonitor(const QDBusConnection& bus, int callTimeoutMs);
    WifiStatus status() const override { return status_; }

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);
    void onManagerStateChanged(uint state);

private:
    void scheduleRefresh();
    void refresh();
    WifiStatus readStatus() const;
    std::optional<QVariantMap> properties(const QString& path, const QString& interface) const;
    QString interfaceOfFirstDevice(const QVariant& devices) const;
    QString ssidOf(const QVariantMap& activeConnection) const;

    QDBusConnection bus_;
    int callTimeoutMs_;
    QDBusServiceWatcher watcher_;
    WifiStatus status_;
    bool refreshPending_ = false;
};

}  // namespace kavora
