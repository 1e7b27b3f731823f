#include "discovery/DevicesManager.h"

#include <QStringList>
#include <utility>

#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "core/CommandDatagram.h"
#include "discovery/DiscoveryReply.h"

namespace kavora {
namespace {

struct Destination {
    QString host;
    quint16 port;
};

// discoveryDestination holds one address or several separated by commas, each optionally with
// its own ":port"; the others go to the discovery port.
QList<Destination> destinations() {
    const NetworkPorts& ports = NetworkPorts::current();
    QList<Destination> out;
    for (const QString& entry : ports.discoveryDestination.split(',', Qt::SkipEmptyParts)) {
        const QString item = entry.trimmed();
        const qsizetype colon = item.lastIndexOf(':');
        bool ok = false;
        const uint port = colon > 0 ? item.mid(colon + 1).toUInt(&ok) : 0;
        if (ok && port > 0 && port <= 65535) {
            out.append({item.left(colon), static_cast<quint16>(port)});
        } else {
            out.append({item, ports.discovery});
        }
    }
    return out;
}

}  // namespace

DevicesManager& DevicesManager::defaultManager() {
    // Never destroyed: it lives as long as the process, and at exit its event loop is gone.
    static DevicesManager* const manager = new DevicesManager(true);
    return *manager;
}

DevicesManager::DevicesManager(bool sharesPort)
    : DevicesManager(sharesPort, NetworkPorts::current().discoveryBind) {}

DevicesManager::DevicesManager(bool sharesPort, quint16 bindPort)
    : udpSocket_(std::make_unique<AsyncUdpSocket>(this)) {
    // IPv4 only, so that senders are reported as dotted IPv4 text. Qt's UDP sockets have
    // broadcast enabled.
    const AsyncUdpSocket::BindOptions options{QString(), sharesPort};
    SocketError error;
    if (!udpSocket_->bindToPort(bindPort, options, &error)) {
        KVLogDebug("discovery: port {} not bound ({}); using a port of the system's choice",
                   bindPort, error.message);
        udpSocket_->bindToPort(0, AsyncUdpSocket::BindOptions{});
    }
    udpSocket_->beginReceiving();

    sendTimer_.setSingleShot(true);
    QObject::connect(&sendTimer_, &QTimer::timeout, [this] { sendSearchCMD(); });
}

DevicesManager::~DevicesManager() {
    sendTimer_.stop();
    udpSocket_->setDelegate(nullptr);
}

void DevicesManager::StartSearch(DeviceCallback callback) {
    mblock_ = std::move(callback);
    sendTimer_.stop();
    sendSearchCMD();
}

void DevicesManager::StopSearch() {
    sendTimer_.stop();
}

bool DevicesManager::isSearching() const {
    return sendTimer_.isActive();
}

QByteArray DevicesManager::buildSearchDevicesMessage() {
    return CommandDatagram::build(CommandDatagram::kKindDiscovery,
                                  QByteArray(CommandDatagram::kDiscoveryCommand));
}

void DevicesManager::sendSearchCMD() {
    const QByteArray message = buildSearchDevicesMessage();
    for (const Destination& destination : destinations())
        udpSocket_->sendData(message, destination.host, destination.port, -1, kTag);
    sendTimer_.start(static_cast<int>(Timings::current().discoveryInterval));
}

quint16 DevicesManager::localPort() const {
    return udpSocket_->localPort();
}

void DevicesManager::udpSocketDidReceiveData(AsyncUdpSocket* /*sock*/, const QByteArray& data,
                                             const QString& fromHost, quint16 /*fromPort*/) {
    const std::optional<Device> device = DiscoveryReply::parse(data, fromHost);
    if (!device || !mblock_) return;
    const DeviceCallback callback = mblock_;  // the callback may start a new search
    callback(std::make_shared<Device>(*device));
}

void DevicesManager::udpSocketDidNotSendDataWithTag(AsyncUdpSocket* /*sock*/, long tag,
                                                    const SocketError& /*error*/) {
    if (tag == kTag) KVSysLog("send search device cmd failed \n");
}

}  // namespace kavora
