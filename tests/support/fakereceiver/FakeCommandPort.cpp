#include "fakereceiver/FakeCommandPort.h"

#include "fakereceiver/FakeTcpService.h"

namespace kavora::fake {

const QHash<QByteArray, TextCommandShape>& FakeCommandPort::commandShapes() {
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
class CommandPortService : public FakeTcpService {
public:
    CommandPortService()
        : FakeTcpService(QStringLiteral("command"), QStringLiteral("the text-command port (8121)"),
                         [] { return std::make_unique<FakeCommandPort>(); }) {}
};
KAVORA_REGISTER_FAKE_SERVICE(CommandPortService);
}  // namespace

}  // namespace kavora::fake
