/*
 * Answers the camera-control requests of a sender in RTSP form, with a JSON body that carries the
 * permission and the camera's availability. FakeTcpPort records the messages; requests() parses
 * that recording anew at each call, and answerFor uses the same parser to build a reply. Automatic
 * answers start only with answerRequests(), which adds one rule to the script. The service at the
 * end sets all this from command-line options.
 */
#include "fakereceiver/FakeByomControlPort.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "fakereceiver/FakeTcpService.h"

namespace kavora::fake {

FakeByomControlPort::FakeByomControlPort() : FakeTcpPort(QStringLiteral("byom"), rtspFramer()) {}

FakeByomControlPort::Request FakeByomControlPort::parseRequest(const QByteArray& message) {
    Request request;
    const qsizetype end = message.indexOf("\r\n\r\n");
    // A message without the blank line is taken as head alone, with an empty body.
    const QByteArray head = end < 0 ? message : message.left(end);
    request.body = end < 0 ? QByteArray() : message.mid(end + 4);
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Splitting at the line feed leaves the carriage return on each line; it is removed so
        // that values compare and convert cleanly.
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        if (i == 0) {
            request.requestLine = QString::fromUtf8(line);
            continue;
        }
        // Names must match exactly, including case, and be followed by a colon and a space; other
        // lines are skipped. "CSeq: 7" gives name "CSeq" and value "7".
        const qsizetype colon = line.indexOf(": ");
        if (colon < 0) continue;
        const QByteArray name = line.left(colon), value = line.mid(colon + 2);
        if (name == "CSeq") {
            request.cseq = value.toLongLong();
        } else if (name == "Version") {
            request.version = value.toLongLong();
        } else if (name == "Command") {
            request.command = value.toInt();
        } else if (name == "Content-Length") {
            request.contentLength = value.toLongLong();
        }
    }
    // A body that is empty or not JSON gives an empty object here, and so an empty txCommand, not
    // an error.
    const QJsonDocument json = QJsonDocument::fromJson(request.body);
    request.txCommand = json.object().value(QStringLiteral("byom_tx_command")).toString();
    return request;
}

QList<FakeByomControlPort::Request> FakeByomControlPort::requests() const {
    QList<Request> out;
    for (const RecordedMessage& message : recording().allMessages()) {
        Request request = parseRequest(message.bytes);
        // The parser sees only bytes; the connection number comes from the recording, and
        // requests(int) filters by it.
        request.connection = message.connection;
        out << request;
    }
    return out;
}

QList<FakeByomControlPort::Request> FakeByomControlPort::requests(int connection) const {
    QList<Request> out;
    for (const Request& request : requests())
        if (request.connection == connection) out << request;
    return out;
}

void FakeByomControlPort::setPermission(Permission permission) {
    std::lock_guard guard(lock_);
    permission_ = permission;
}

void FakeByomControlPort::setAvailable(const QByteArray& json) {
    std::lock_guard guard(lock_);
    available_ = json;
}

QByteArray FakeByomControlPort::answerFor(const QByteArray& message) const {
    const Request request = parseRequest(message);
    QList<QByteArray> members;
    {
        // Held while both settings are read, as the setters take the same lock; the reply text is
        // put together after it is released.
        std::lock_guard guard(lock_);
        // The permission is sent only in answer to a permission request, whereas the availability
        // below goes into every answer once it is set.
        if (request.txCommand == QLatin1String("byom_tx_request") &&
            permission_ != Permission::None)
            members << QByteArray("\"byom_rx_command\":\"") +
                           (permission_ == Permission::Allow ? "byom_rx_allow" : "byom_rx_deny") +
                           "\"";
        // The availability is inserted as raw JSON, so the caller chooses its type: 1 and "0" in
        // quotes both work. With Allow and 1 the body of a permission answer is
        // {"byom_rx_command":"byom_rx_allow","byom_tx_avalible":1}.
        if (!available_.isEmpty()) members << "\"byom_tx_avalible\":" + available_;
    }
    // With nothing to tell, the body is empty rather than "{}", and the header says
    // Content-Length: 0.
    const QByteArray body = members.isEmpty() ? QByteArray() : "{" + members.join(',') + "}";
    // The request's CSeq is repeated so that the sender can match the answer to its request.
    return "RTSP/1.0 200 OK\r\nCSeq: " + QByteArray::number(request.cseq) +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

void FakeByomControlPort::answerRequests() {
    // The exchange lets only the first call through, so repeated calls do not add the rule twice.
    if (answering_.exchange(true)) return;
    ReplyRule rule;
    rule.match = [](const QByteArray& message) {
        return message.startsWith("SETUP ") || message.startsWith("OPTIONS ");
    };
    // The reply is built when a request arrives, so a later setPermission or setAvailable changes
    // the next answers. The rule keeps a pointer to this port and must not be used after it is
    // gone.
    rule.reply = [this](const QByteArray& message) { return answerFor(message); };
    rule.description = QStringLiteral("answer requests");
    script().add(std::move(rule));
}

namespace {
// Besides the rules of every TCP piece: the permission and availability it answers with.
class ByomControlPortService : public FakeTcpService {
public:
    ByomControlPortService()
        : FakeTcpService(QStringLiteral("byom"),
                         QStringLiteral("the first camera-control port (8700)"),
                         [] { return std::unique_ptr<FakeTcpPort>(new FakeByomControlPort); }) {}

    void addOptions(QCommandLineParser& parser) override {
        FakeTcpService::addOptions(parser);
        parser.addOption({QStringLiteral("byom-permission"),
                          QStringLiteral("Answer every request (after the --byom-reply rules) and "
                                         "a permission request with allow, deny or none."),
                          QStringLiteral("answer")});
        parser.addOption({QStringLiteral("byom-available"),
                          QStringLiteral("The camera's availability in every answer, as JSON "
                                         "(1, 0, \"0\", ...)."),
                          QStringLiteral("json")});
    }

    bool start(const QCommandLineParser& parser, const QString& address, QString* error) override {
        // The base class goes first: port() is read right after it, and the general answer rule
        // below then comes behind any rules it has added.
        if (!FakeTcpService::start(parser, address, error)) return false;
        // The cast holds because the factory given to the constructor makes only
        // FakeByomControlPort objects. A null port leaves nothing to set up and counts as success.
        auto* byom = static_cast<FakeByomControlPort*>(port());
        if (!byom) return true;
        const QString permission = parser.value(QStringLiteral("byom-permission"));
        // Without either option no answer rule is added. With only --byom-available, permission is
        // empty, passes the checks below and leaves the port's permission as it was.
        if (!parser.isSet(QStringLiteral("byom-permission")) &&
            !parser.isSet(QStringLiteral("byom-available")))
            return true;
        if (permission == QLatin1String("allow")) {
            byom->setPermission(FakeByomControlPort::Permission::Allow);
        } else if (permission == QLatin1String("deny")) {
            byom->setPermission(FakeByomControlPort::Permission::Deny);
        } else if (!permission.isEmpty() && permission != QLatin1String("none")) {
            *error = QStringLiteral("--byom-permission takes allow, deny or none");
            return false;
        }
        byom->setAvailable(parser.value(QStringLiteral("byom-available")).toUtf8());
        // Comes after both settings, so that the first request already gets them in its answer.
        byom->answerRequests();
        return true;
    }
};
KAVORA_REGISTER_FAKE_SERVICE(ByomControlPortService);
}  // namespace

}  // namespace kavora::fake
