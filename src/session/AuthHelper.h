#pragma once
// One request of the authorization session: a short text conversation on the receiver's TCP
// port 53000 for receivers without the session-control channel. It connects, announces this
// computer by its host name, and reports the receiver's verdict through its status callback:
//   0 AUTH_CONNECTED     the connection is up
//   1 AUTH_ALLOW         the reply has "allowed", or nobody listens on the port (older
//                        receivers have no authorization service and mean "allowed")
//   2 AUTH_DENY          "denyed"
//   3 AUTH_TIMEOUT       "timeout", or the connection ended as not connected / a read time-out
//   4 AUTH_PEER_DEVICE   "askpermission": the receiver asks its operator (the operator's name is
//                        stored as "peerDeviceName")
//   5 AUTH_PEER_CANCEL   "cancel"
// Replies are lower-cased and searched for the words in that order; the first found decides.
// Any other end of the connection (the connect time-out among them) reports nothing.
//
// Main thread only: the socket delivers there, and the callback runs there. Made, used and
// dropped by one request; dropping it closes its connection.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/Device.h"
#include "platform/AsyncSocket.h"

namespace kavora {

class AuthHelper : private AsyncSocketDelegate {
public:
    enum Status {
        AUTH_CONNECTED = 0,
        AUTH_ALLOW = 1,
        AUTH_DENY = 2,
        AUTH_TIMEOUT = 3,
        AUTH_PEER_DEVICE = 4,
        AUTH_PEER_CANCEL = 5,
    };
    static const char* statusName(int status);

    // The receiver's address from the chosen receiver; the name this computer announces.
    explicit AuthHelper(const Device& device, QString deviceName = localHostName());
    ~AuthHelper() override;
    AuthHelper(const AuthHelper&) = delete;
    AuthHelper& operator=(const AuthHelper&) = delete;

    // Connects (NetworkPorts::authorization, Timings::authConnectTimeout) and sends the start
    // message at once; the socket holds it until connected.
    void startAuthCheck();
    void setMonitorCallback(std::function<void(int status)> callback);
    // Sends the stop message and reads on; the connection stays open.
    void stopAuthCheck();
    void sendConnectMsg();
    void sendMsg(const QString& text);

    const QString& mHostIp() const { return mHostIp_; }
    const QString& mDeviceName() const { return mDeviceName_; }

    // The messages, with the name's line breaks taken out.
    static QByteArray connectMessage(const QString& deviceName);
    static QByteArray disconnectMessage(const QString& deviceName);
    // The status a reply reports; none when it has none of the words.
    static std::optional<int> statusForReply(const QString& reply);
    // The operator's name in a lower-cased ask-permission reply: from its 16th character up to
    // its last two; empty when the reply has fewer than 17 characters.
    static QString peerDeviceNameFromReply(const QString& lowered);
    // This computer's name on the network.
    static QString localHostName();

private:
    void socketDidConnectToHost(AsyncSocket* sock, const QString& host, quint16 port) override;
    void socketDidReadData(AsyncSocket* sock, const QByteArray& data, long tag) override;
    void socketDidDisconnect(AsyncSocket* sock, const std::optional<SocketError>& error) override;
    void report(int status);

    std::shared_ptr<AsyncSocket> authSocket_;
    std::function<void(int)> monitorBlock_;
    QString mHostIp_;
    QString mDeviceName_;
};

}  // namespace kavora
