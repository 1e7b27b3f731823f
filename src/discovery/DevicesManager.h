#pragma once
// UDP discovery of receivers. A manager owns one IPv4 UDP socket, broadcasts the discovery
// datagram every discoveryInterval while a search runs, and hands every usable answer, as a
// Device, to the callback of the last search. Main thread only: the socket delivers there, the
// send chain is a main-thread timer and the callback is called there.
//
// The process-wide manager (the device-list screen's) binds the discovery port shared; every
// other manager (the history screen's) binds it unshared, so that while the process-wide one
// holds the port, the other falls back to a port of the system's choice and gets the answers to
// its own requests there: it never takes the process-wide manager's answers.
#include <QByteArray>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/Device.h"
#include "platform/AsyncUdpSocket.h"

namespace kavora {

class DevicesManager : public AsyncUdpSocketDelegate {
public:
    // mblock: takes one found receiver (a new record for every answer).
    using DeviceCallback = std::function<void(DevicePtr device)>;

    // The process-wide manager, made on the first call (on the main thread) for the process's
    // life.
    static DevicesManager& defaultManager();

    // A manager with its own socket, bound to the discoveryBind port of NetworkPorts (shared
    // only when sharesPort), else to a port of the system's choice; then receiving.
    explicit DevicesManager(bool sharesPort = false);
    // The same, bound to bindPort (0: a port of the system's choice).
    DevicesManager(bool sharesPort, quint16 bindPort);
    ~DevicesManager() override;
    DevicesManager(const DevicesManager&) = delete;
    DevicesManager& operator=(const DevicesManager&) = delete;

    // Stores the callback, sends at once and then every discoveryInterval. A search that runs
    // is replaced: there is never more than one chain of sends.
    void StartSearch(DeviceCallback callback);
    // Ends the chain of sends. Answers that still arrive go to the last callback.
    void StopSearch();
    bool isSearching() const;

    // The 50-byte discovery datagram.
    static QByteArray buildSearchDevicesMessage();
    // One send to every destination and the scheduling of the next.
    void sendSearchCMD();

    // The port the socket is bound to (0 when it is not bound).
    quint16 localPort() const;

    // AsyncUdpSocketDelegate
    void udpSocketDidReceiveData(AsyncUdpSocket* sock, const QByteArray& data,
                                 const QString& fromHost, quint16 fromPort) override;
    void udpSocketDidNotSendDataWithTag(AsyncUdpSocket* sock, long tag,
                                        const SocketError& error) override;

    static constexpr long kTag = 100;

private:
    std::unique_ptr<AsyncUdpSocket> udpSocket_;
    DeviceCallback mblock_;
    QTimer sendTimer_;
};

}  // namespace kavora
