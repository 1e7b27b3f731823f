/*
 * Cuts the text commands arriving on a TCP port into messages and, when asked on the command line,
 * answers the connection handshake like a named receiver. The shape table goes into the framer the
 * port is built with, so the end of a command follows from its word. The service creates the port,
 * and its start puts the handshake rules into the port's script once the base class has started.
 */
#include "fakereceiver/FakeCommandPort.h"

#include "fakereceiver/FakeHandshakeReplies.h"
#include "fakereceiver/FakeTcpService.h"

namespace kavora::fake {

const QHash<QByteArray, TextCommandShape>& FakeCommandPort::commandShapes() {
    // Each entry gives a command's field count and whether it ends right after its last field,
    // without an empty line. CHECKPASSWORD with an empty password arrives as the word and two
    // empty lines: with a count of 1 the first is the field and the second ends the command. Keys
    // are compared as bytes, so case and spelling count.
    static const QHash<QByteArray, TextCommandShape> shapes = {
        {"GETPASSWORDCONFIG", {1, false}},
        {"CHECKPASSWORD", {1, false}},
        {"auth", {1, false}},
        {"getServerInfo", {1, false}},
        {"Openfile", {1, false}},
        {"DRAW", {1, false}},
        {"PEN_STYLE", {2, false}},
        {"PAINT_MSG", {1, false}},
        {"CLEAR", {1, false}},
        {"CONTENT", {2, false}},
        {"KEYEVENT", {1, false}},
        {"SWICHEVENT", {1, false}},
        {"TVMirrorStart", {1, true}},
        {"TVMirrorStop", {1, true}},
        {"MIRRORTOUCHEVENT", {2, true}},
        {"TOUCHLOGNPRESS", {1, true}},
    };
    return shapes;
}

FakeCommandPort::FakeCommandPort()
    : FakeTcpPort(QStringLiteral("command"), textCommandFramer(commandShapes())) {}

namespace {
// Besides the rules of every TCP piece: a receiver's handshake answers, by its name.
class CommandPortService : public FakeTcpService {
public:
    CommandPortService()
        : FakeTcpService(QStringLiteral("command"), QStringLiteral("the text-command port (8121)"),
                         [] { return std::make_unique<FakeCommandPort>(); }) {}

    void addOptions(QCommandLineParser& parser) override {
        FakeTcpService::addOptions(parser);
        parser.addOption({QStringLiteral("receiver-name"),
                          QStringLiteral("Answer the connection handshake as a receiver of this "
                                         "name (after the --command-reply rules)."),
                          QStringLiteral("name")});
        parser.addOption({QStringLiteral("receiver-feature"),
                          QStringLiteral("The feature word it gives, hexadecimal (default 100)."),
                          QStringLiteral("hex"), QStringLiteral("100")});
        parser.addOption({QStringLiteral("receiver-password"),
                          QStringLiteral("A password it asks for and accepts (upper case)."),
                          QStringLiteral("password")});
        parser.addOption({QStringLiteral("receiver-product-type"),
                          QStringLiteral("Its product type (B2B or B2C), for the Telm variant."),
                          QStringLiteral("type")});
    }

    bool start(const QCommandLineParser& parser, const QString& address, QString* error) override {
        if (!FakeTcpService::start(parser, address, error)) return false;
        // Without --receiver-name no handshake rule is added, and the other receiver options have
        // no effect.
        if (!port() || !parser.isSet(QStringLiteral("receiver-name"))) return true;
        HandshakeProfile profile;
        profile.name = parser.value(QStringLiteral("receiver-name"));
        profile.feature = parser.value(QStringLiteral("receiver-feature"));
        profile.password = parser.value(QStringLiteral("receiver-password"));
        // The password alone decides this: given ABCD, GETPASSWORDCONFIG gets "configed password"
        // and CHECKPASSWORD succeeds for ABCD; given none, the answer is "noPassword".
        profile.passwordConfigured = !profile.password.isEmpty();
        profile.productType = parser.value(QStringLiteral("receiver-product-type"));
        addHandshakeReplies(port()->script(), profile);
        return true;
    }
};
KAVORA_REGISTER_FAKE_SERVICE(CommandPortService);
}  // namespace

}  // namespace kavora::fake
