/*
 * Keeps a WifiStatus snapshot of what NetworkManager reports over D-Bus. The constructor
 * subscribes to changes and reads the first snapshot; after that, a relevant signal or a change of
 * the service's owner leads through scheduleRefresh to refresh, which reads everything again and
 * emits statusChanged only if the result differs. Signal contents are never merged into the
 * snapshot, they only trigger a new read. Reads are blocking calls on the caller's thread, and the
 * refreshes need a running event loop.
 */
#include "platform/linux/NetworkManagerWifiMonitor.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTimer>

#include "platform/linux/LinuxPlatform.h"

namespace kavora {
namespace {

constexpr char kService[] = "org.freedesktop.NetworkManager";
constexpr char kManagerPath[] = "/org/freedesktop/NetworkManager";
constexpr char kManagerInterface[] = "org.freedesktop.NetworkManager";
constexpr char kActiveInterface[] = "org.freedesktop.NetworkManager.Connection.Active";
constexpr char kDeviceInterface[] = "org.freedesktop.NetworkManager.Device";
constexpr char kWirelessInterface[] = "org.freedesktop.NetworkManager.Device.Wireless";
constexpr char kAccessPointInterface[] = "org.freedesktop.NetworkManager.AccessPoint";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";

constexpr char kWirelessType[] = "802-11-wireless";
constexpr char kLoopbackType[] = "loopback";
constexpr uint kActivated = 2;  // NM_ACTIVE_CONNECTION_STATE_ACTIVATED

// Qt leaves arrays inside a received property map as an unread QDBusArgument, which has to be cast
// explicitly; the second return takes a variant that already holds the list. A missing property is
// an invalid variant and ends as an empty list.
QList<QDBusObjectPath> toPaths(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
    return value.value<QList<QDBusObjectPath>>();
}

// "/" is NetworkManager's "no object".
bool isObject(const QDBusObjectPath& path) {
    return !path.path().isEmpty() && path.path() != QLatin1String("/");
}

}  // namespace

// The subscriptions come before the first read: a change that happens during the read is then
// still delivered and causes a refresh, instead of being lost between the two. The first read
// emits no signal, so callers get it from status().
NetworkManagerWifiMonitor::NetworkManagerWifiMonitor(const QDBusConnection& bus, int callTimeoutMs)
    : bus_(bus),
      callTimeoutMs_(callTimeoutMs),
      watcher_(QString::fromLatin1(kService), bus, QDBusServiceWatcher::WatchForOwnerChange) {
    // Covers NetworkManager starting, stopping and restarting, when a vanished service can send no
    // signal of its own.
    connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &NetworkManagerWifiMonitor::scheduleRefresh);
    // The SLOT strings below are matched at run time, so a renamed slot or changed parameter list
    // in the header still compiles but no longer receives anything.
    if (bus_.isConnected()) {
        // Any object of NetworkManager: the manager, the active connections, access points.
        bus_.connect(QString::fromLatin1(kService), QString(),
                     QString::fromLatin1(kPropertiesInterface), QStringLiteral("PropertiesChanged"),
                     this, SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        bus_.connect(QString::fromLatin1(kService), QString::fromLatin1(kManagerPath),
                     QString::fromLatin1(kManagerInterface), QStringLiteral("StateChanged"), this,
                     SLOT(onManagerStateChanged(uint)));
    }
    status_ = readStatus();
}

void NetworkManagerWifiMonitor::onPropertiesChanged(const QString& interface,
                                                    const QVariantMap& changed,
                                                    const QStringList& invalidated) {
    Q_UNUSED(invalidated);
    // Access points report their signal strength every few seconds; only a new name matters.
    if (interface == QLatin1String(kAccessPointInterface) &&
        !changed.contains(QStringLiteral("Ssid")))
        return;
    // Only the interfaces whose properties readStatus depends on pass. A map with just a signal
    // strength has already returned above, while an access point's new Ssid gets here.
    if (interface == QLatin1String(kManagerInterface) ||
        interface == QLatin1String(kActiveInterface) ||
        interface == QLatin1String(kAccessPointInterface) ||
        interface == QLatin1String(kWirelessInterface))
        scheduleRefresh();
}

void NetworkManagerWifiMonitor::onManagerStateChanged(uint state) {
    Q_UNUSED(state);
    scheduleRefresh();
}

// Changes come in bursts (one connection going down touches several objects): read once.
void NetworkManagerWifiMonitor::scheduleRefresh() {
    // Three signals handled in a row set the flag once and queue one zero timer, which fires when
    // control is back in the event loop.
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, &NetworkManagerWifiMonitor::refresh);
}

void NetworkManagerWifiMonitor::refresh() {
    // Cleared before the read, so a signal that arrives from here on can queue another refresh.
    refreshPending_ = false;
    WifiStatus next = readStatus();
    if (next == status_) return;
    // Stored before the signal goes out, so a slot that calls status() already sees the new value.
    status_ = std::move(next);
    emit statusChanged();
}

// Fetches all properties of one interface of one object. An error reply, a time-out and an empty
// answer all give nullopt, which callers treat as an object that is not there, since objects can
// vanish between two calls.
std::optional<QVariantMap> NetworkManagerWifiMonitor::properties(const QString& path,
                                                                 const QString& interface) const {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), path,
                                                       QString::fromLatin1(kPropertiesInterface),
                                                       QStringLiteral("GetAll"));
    call << interface;
    // A stopped NetworkManager stays stopped: asking must not start it.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, callTimeoutMs_);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
}

// Takes the first device that answers; one that has disappeared meanwhile is passed over. Empty if
// none answers or the answer has no Interface entry.
QString NetworkManagerWifiMonitor::interfaceOfFirstDevice(const QVariant& devices) const {
    for (const QDBusObjectPath& device : toPaths(devices)) {
        if (!isObject(device)) continue;
        if (const auto props = properties(device.path(), QString::fromLatin1(kDeviceInterface)))
            return props->value(QStringLiteral("Interface")).toString();
    }
    return {};
}

QString NetworkManagerWifiMonitor::ssidOf(const QVariantMap& activeConnection) const {
    // The active connection names its access point; older versions leave that to the device.
    QDBusObjectPath accessPoint =
        activeConnection.value(QStringLiteral("SpecificObject")).value<QDBusObjectPath>();
    if (!isObject(accessPoint)) {
        for (const QDBusObjectPath& device :
             toPaths(activeConnection.value(QStringLiteral("Devices")))) {
            const auto wireless =
                properties(device.path(), QString::fromLatin1(kWirelessInterface));
            // A device without an answer for the wireless interface cannot name an access point,
            // so the next one is tried.
            if (!wireless) continue;
            accessPoint =
                wireless->value(QStringLiteral("ActiveAccessPoint")).value<QDBusObjectPath>();
            if (isObject(accessPoint)) break;
        }
    }
    if (!isObject(accessPoint)) return {};
    const auto ap = properties(accessPoint.path(), QString::fromLatin1(kAccessPointInterface));
    if (!ap) return {};
    // An SSID is raw bytes on the bus, not a string; bytes that are not valid UTF-8 become
    // replacement characters.
    return QString::fromUtf8(ap->value(QStringLiteral("Ssid")).toByteArray());
}

// Builds the status from a chain of calls: the manager, then each candidate connection, then its
// device and access point. Each call can wait up to callTimeoutMs_, so the total can be several
// times that limit.
WifiStatus NetworkManagerWifiMonitor::readStatus() const {
    WifiStatus status;
    if (!bus_.isConnected()) return status;
    const auto manager =
        properties(QString::fromLatin1(kManagerPath), QString::fromLatin1(kManagerInterface));
    if (!manager) return status;
    // Set as soon as the manager has answered, which tells a running NetworkManager without
    // connections from an absent one.
    status.managerPresent = true;

    // The primary connection (the default route's) first, then the others in their order.
    QList<QDBusObjectPath> order;
    const auto primary =
        manager->value(QStringLiteral("PrimaryConnection")).value<QDBusObjectPath>();
    if (isObject(primary)) order.append(primary);
    // With primary /2 and active connections /1, /2, /3 the order becomes /2, /1, /3: the contains
    // test keeps the primary from being queried twice.
    for (const QDBusObjectPath& path : toPaths(manager->value(QStringLiteral("ActiveConnections"))))
        if (isObject(path) && !order.contains(path)) order.append(path);

    bool haveFallback = false;
    for (const QDBusObjectPath& path : order) {
        const auto active = properties(path.path(), QString::fromLatin1(kActiveInterface));
        if (!active || active->value(QStringLiteral("State")).toUInt() != kActivated) continue;
        const QString type = active->value(QStringLiteral("Type")).toString();
        if (type == QLatin1String(kLoopbackType)) continue;
        const QString name = active->value(QStringLiteral("Id")).toString();
        // The first activated Wi-Fi connection wins even behind a wired primary one, and
        // overwrites the name and interface a fallback may have left.
        if (type == QLatin1String(kWirelessType)) {
            status.wifiActive = true;
            status.ssid = ssidOf(*active);
            status.connectionName = name;
            status.interfaceName = interfaceOfFirstDevice(active->value(QStringLiteral("Devices")));
            return status;
        }
        // Only the first activated connection of another type is kept, which is the primary one if
        // that qualifies. The loop goes on, because a Wi-Fi connection may still follow.
        if (!haveFallback) {
            haveFallback = true;
            status.connectionName = name;
            status.interfaceName = interfaceOfFirstDevice(active->value(QStringLiteral("Devices")));
        }
    }
    return status;
}

std::unique_ptr<WifiMonitor> makeNetworkManagerWifiMonitor(const QDBusConnection& bus,
                                                           int callTimeoutMs) {
    return std::make_unique<NetworkManagerWifiMonitor>(bus, callTimeoutMs);
}

}  // namespace kavora
