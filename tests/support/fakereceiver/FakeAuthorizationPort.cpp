/*
 * Plays the receiver's side of the authorization exchange on top of FakeTcpPort. Incoming bytes
 * are cut into messages at the closing hello line; rules added to the script answer them, and the
 * recording is searched afterwards for names and withdrawals.
 */
#include "fakereceiver/FakeAuthorizationPort.h"

#include "fakereceiver/FakeTcpService.h"
#include "fakereceiver/Framing.h"

namespace kavora::fake {

FakeAuthorizationPort::FakeAuthorizationPort()
    : FakeTcpPort(QStringLiteral("authorization"), terminatorFramer("hello\r\n")) {}

void FakeAuthorizationPort::answerStart(const QByteArray& reply, bool held) {
    // The prefix is case-sensitive and anchored at the start, so "disConnected" does not match
    // here and the start and stop rules never answer each other's messages.
    ReplyRule rule = replyWith(startsWith("Connected\r\n"), reply);
    rule.held = held;
    rule.description = QStringLiteral("authorization verdict");
    script().add(std::move(rule));
}

void FakeAuthorizationPort::answerStop(const QByteArray& reply) {
    ReplyRule rule = replyWith(startsWith("disConnected\r\n"), reply);
    rule.description = QStringLiteral("authorization withdrawn");
    script().add(std::move(rule));
}

void FakeAuthorizationPort::verdict(const QByteArray& reply) {
    // The number of connections so far serves as the number of the latest one.
    send(recording().connectionCount(), reply);
}

QStringList FakeAuthorizationPort::announcedNames() const {
    QStringList names;
    for (const QByteArray& message : recording().messages()) {
        if (!message.startsWith("Connected\r\n")) continue;
        const QList<QByteArray> lines = message.split('\n');
        // "Connected\r\nTx\r\nhello\r\n" splits into "Connected\r", "Tx\r", "hello\r" and an empty
        // part; trimming the second gives "Tx".
        if (lines.size() >= 2) names << QString::fromUtf8(lines.at(1)).trimmed();
    }
    return names;
}

int FakeAuthorizationPort::stopCount() const {
    int count = 0;
    for (const QByteArray& message : recording().messages())
        if (message.startsWith("disConnected\r\n")) ++count;
    return count;
}

namespace {
class AuthorizationPortService : public FakeTcpService {
public:
    AuthorizationPortService()
        : FakeTcpService(QStringLiteral("authorization"),
                         QStringLiteral("the authorization port (53000, Connected/hello texts)"),
                         [] { return std::make_unique<FakeAuthorizationPort>(); }) {}
};
KAVORA_REGISTER_FAKE_SERVICE(AuthorizationPortService);
}  // namespace

}  // namespace kavora::fake
