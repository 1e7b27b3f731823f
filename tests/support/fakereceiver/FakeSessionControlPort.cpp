#include "fakereceiver/FakeSessionControlPort.h"

#include <QJsonDocument>

#include "fakereceiver/FakeTcpService.h"

namespace kavora::fake {

FakeSessionControlPort::FakeSessionControlPort()
    : FakeTcpPort(QStringLiteral("session-control"), lineFramer()) {}

std::optional<QJsonObject> FakeSessionControlPort::parseLine(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

ReplyRule::Matcher FakeSessionControlPort::hasKey(const QString& key) {
    return [key](const QByteArray& line) {
        const std::optional<QJsonObject> object = parseLine(line);
        return object && object->contains(key);
    };
}

namespace {
class SessionControlPortService : public FakeTcpService {
public:
    SessionControlPortService()
        : FakeTcpService(QStringLiteral("session-control"),
                         QStringLiteral("the session-control port (57395, JSON lines)"),
                         [] { return std::make_unique<FakeSessionControlPort>(); }) {}
};
KAVORA_REGISTER_FAKE_SERVICE(SessionControlPortService);
}  // namespace

}  // namespace kavora::fake
