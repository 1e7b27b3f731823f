#pragma once
// The Wi-Fi state as the system's connection manager reports it, and a signal when it changes.
// Lives on the main thread; status() reads what was last fetched and never blocks.
#include <QObject>
#include <QString>

namespace kavora {

struct WifiStatus {
    bool managerPresent = false;  // the connection manager answered
    bool wifiActive = false;      // a Wi-Fi connection is activated
    QString ssid;                 // that Wi-Fi network's name (empty when hidden or unreadable)
    // The Wi-Fi connection's name and interface; without Wi-Fi those of the primary connection.
    QString connectionName;
    QString interfaceName;

    bool operator==(const WifiStatus&) const = default;
};

class WifiMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual WifiStatus status() const = 0;

signals:
    // The status differs from the one before.
    void statusChanged();
};

}  // namespace kavora
