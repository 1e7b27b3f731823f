/*
 * Plays NetworkManager on a bus from a tree of objects, interfaces and properties held in memory.
 * setActiveConnections() builds a whole new tree, swaps it in and then signals the change;
 * setSsid() alters one property the same way. Reads arrive at handleMessage() on the service's
 * thread while the test changes the tree from its own, so a mutex guards the tree. numbers_ links
 * a connection's index in the latest list to its object paths.
 */
#include "support/FakeNetworkManager.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <atomic>
#include <mutex>
#include <optional>

namespace kavora::test {
namespace {

constexpr char kService[] = "org.freedesktop.NetworkManager";
constexpr char kRoot[] = "/org/freedesktop/NetworkManager";
constexpr char kManager[] = "org.freedesktop.NetworkManager";
constexpr char kActive[] = "org.freedesktop.NetworkManager.Connection.Active";
constexpr char kDevice[] = "org.freedesktop.NetworkManager.Device";
constexpr char kAccessPoint[] = "org.freedesktop.NetworkManager.AccessPoint";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";

// For example, path("Devices", 3) gives "/org/freedesktop/NetworkManager/Devices/3".
QString path(const char* kind, int number) {
    return QStringLiteral("%1/%2/%3").arg(QLatin1String(kRoot), QLatin1String(kind)).arg(number);
}

}  // namespace

// path -> interface -> properties, answered on the fake's thread.
class FakeNetworkManagerObjects final : public QDBusVirtualObject {
public:
    using Tree = QMap<QString, QMap<QString, QVariantMap>>;

    // The tree is replaced in one step under the lock, so a read finds either the old objects or
    // the new ones, not a mixture.
    void setTree(Tree tree) {
        std::lock_guard guard(lock_);
        tree_ = std::move(tree);
    }
    void setProperty(const QString& objectPath, const QString& interface, const QString& name,
                     const QVariant& value) {
        std::lock_guard guard(lock_);
        // The [] operators create missing levels, so a path that is not in the tree becomes a new
        // object holding just this property.
        tree_[objectPath][interface][name] = value;
    }
    int reads() const { return reads_; }

    QString introspect(const QString&) const override { return {}; }

    // Each branch sends a reply, even for calls it does not support, because a caller that blocks
    // would otherwise wait until its time-out. Returning true tells Qt that the message has been
    // dealt with.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String(kProperties)) {
            connection.send(message.createErrorReply(QDBusError::UnknownInterface, {}));
            return true;
        }
        const QList<QVariant> args = message.arguments();
        // The properties are copied out under the lock, so that building and sending the reply
        // needs no lock and cannot hold up a test that is changing the tree.
        std::optional<QVariantMap> props;
        {
            std::lock_guard guard(lock_);
            const auto object = tree_.constFind(message.path());
            if (object != tree_.constEnd() && !args.isEmpty() &&
                object->contains(args.first().toString()))
                props = object->value(args.first().toString());
        }
        // Counts each call on the Properties interface, including those answered with an error
        // below. Calls on other interfaces have returned before this point.
        ++reads_;
        // Empty when the path is unknown, the call has no arguments, or the object lacks the
        // interface named by the first one.
        if (!props) {
            connection.send(message.createErrorReply(QDBusError::UnknownObject, message.path()));
        } else if (message.member() == QLatin1String("GetAll")) {
            connection.send(message.createReply(QVariant::fromValue(*props)));
        } else if (message.member() == QLatin1String("Get") && args.size() == 2 &&
                   props->contains(args[1].toString())) {
            // Get returns a single D-Bus variant, hence the QDBusVariant wrapper; GetAll returns a
            // map, whose values Qt wraps by itself.
            connection.send(message.createReply(
                QVariant::fromValue(QDBusVariant(props->value(args[1].toString())))));
        } else {
            // Reached for a property that the interface lacks, a Get without exactly two
            // arguments, and other members such as Set.
            connection.send(message.createErrorReply(QDBusError::UnknownProperty, {}));
        }
        return true;
    }

private:
    mutable std::mutex lock_;
    Tree tree_;
    // Atomic because it is raised while messages are handled and read from the test's thread
    // without the lock.
    std::atomic<int> reads_{0};
};

FakeNetworkManager::Connection FakeNetworkManager::wifi(const QString& id, const QByteArray& ssid,
                                                        const QString& iface) {
    return Connection{id, QStringLiteral("802-11-wireless"), iface, ssid, 2};
}

FakeNetworkManager::Connection FakeNetworkManager::wired(const QString& id, const QString& iface) {
    return Connection{id, QStringLiteral("802-3-ethernet"), iface, {}, 2};
}

FakeNetworkManager::FakeNetworkManager(const QString& busAddress)
    : service_(busAddress, QLatin1String(kService)),
      objects_(service_.add(QLatin1String(kRoot), std::make_unique<FakeNetworkManagerObjects>())) {
    // Qt can only marshal a list of object paths inside a variant once the type is registered, so
    // this comes before the first tree is built.
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    // Done before start(), so that the manager object is already in the tree when the first call
    // comes in.
    setActiveConnections({});
    serving_ = service_.start();
}

FakeNetworkManager::~FakeNetworkManager() = default;

// Numbers continue across calls: two connections get 1 and 2, and a following call with one
// connection gives it 3. Objects 1 and 2 are then gone, since the tree is rebuilt from nothing.
void FakeNetworkManager::setActiveConnections(const QList<Connection>& connections) {
    // Fresh object numbers each time, as NetworkManager gives a new object to each activation.
    FakeNetworkManagerObjects::Tree tree;
    numbers_.clear();
    QList<QDBusObjectPath> active;
    for (const Connection& c : connections) {
        const int n = ++generation_;
        numbers_.append(n);
        const QString activePath = path("ActiveConnection", n);
        const QString devicePath = path("Devices", n);
        const QString apPath = path("AccessPoint", n);
        // Only Wi-Fi connections get an access point object. The others point SpecificObject at
        // "/", the usual D-Bus way to say "no object", as an object path cannot be empty.
        const bool isWifi = c.type == QLatin1String("802-11-wireless");
        tree[activePath][QLatin1String(kActive)] = {
            {QStringLiteral("Id"), c.id},
            {QStringLiteral("Type"), c.type},
            {QStringLiteral("State"), c.state},
            {QStringLiteral("Devices"),
             QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(devicePath)})},
            {QStringLiteral("SpecificObject"),
             QVariant::fromValue(QDBusObjectPath(isWifi ? apPath : QStringLiteral("/")))},
        };
        tree[devicePath][QLatin1String(kDevice)] = {{QStringLiteral("Interface"), c.interfaceName}};
        if (isWifi)
            tree[apPath][QLatin1String(kAccessPoint)] = {{QStringLiteral("Ssid"), c.ssid},
                                                         {QStringLiteral("Strength"), 70u}};
        active.append(QDBusObjectPath(activePath));
    }
    const QDBusObjectPath primary =
        active.isEmpty() ? QDBusObjectPath(QStringLiteral("/")) : active.first();
    // With an empty list, ActiveConnections is empty, PrimaryConnection is "/" and State is 20;
    // with at least one connection, State is 70.
    const QVariantMap manager = {
        {QStringLiteral("ActiveConnections"), QVariant::fromValue(active)},
        {QStringLiteral("PrimaryConnection"), QVariant::fromValue(primary)},
        {QStringLiteral("State"), active.isEmpty() ? 20u : 70u},
    };
    tree[QLatin1String(kRoot)][QLatin1String(kManager)] = manager;
    // The tree goes in before the signal goes out, so a listener that reads back on the signal
    // gets the new values.
    objects_->setTree(std::move(tree));
    announce(QLatin1String(kRoot), QLatin1String(kManager), manager);
}

// The index must be that of a Wi-Fi connection in the latest list. Out of range, value() yields 0,
// which no connection has because numbering starts at 1.
void FakeNetworkManager::setSsid(int index, const QByteArray& ssid) {
    const int n = numbers_.value(index);
    objects_->setProperty(path("AccessPoint", n), QLatin1String(kAccessPoint),
                          QStringLiteral("Ssid"), ssid);
    announce(path("AccessPoint", n), QLatin1String(kAccessPoint), {{QStringLiteral("Ssid"), ssid}});
}

// Sends the signal only: the tree is left alone, so a read still returns the strength of 70 set
// with the connection.
void FakeNetworkManager::announceStrength(int index) {
    const int n = numbers_.value(index);
    announce(path("AccessPoint", n), QLatin1String(kAccessPoint),
             {{QStringLiteral("Strength"), 42u}});
}

int FakeNetworkManager::readCount() const {
    return objects_->reads();
}

void FakeNetworkManager::announce(const QString& objectPath, const QString& interface,
                                  const QVariantMap& changed) {
    if (!service_.connection().isConnected()) return;
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, QLatin1String(kProperties),
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments PropertiesChanged requires: the interface, the changed values, and the names
    // of properties changed without a value, none here.
    signal << interface << changed << QStringList();
    service_.connection().send(signal);
}

}  // namespace kavora::test
