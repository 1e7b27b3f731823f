#include "fakereceiver/FakeUpdateService.h"

#include <QFile>
#include <QUrl>
#include <optional>

#include "fakereceiver/FakeTcpService.h"

namespace kavora::fake {
namespace {

QByteArray reasonFor(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

QByteArray pathOf(const QByteArray& request) {
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    if (words.size() < 2) return {};
    return QUrl(QString::fromLatin1(words[1])).path().toLatin1();
}

}  // namespace

FakeUpdateService::FakeUpdateService() : FakeTcpPort(QStringLiteral("update"), rtspFramer()) {
    ReplyRule rule;
    rule.reply = [this](const QByteArray& request) { return answer(request); };
    rule.close = true;
    rule.description = QStringLiteral("the update service");
    script().add(rule);
}

bool FakeUpdateService::listenOnLoopback(QString* error) {
    return listen(QStringLiteral("127.0.0.1"), 0, error);
}

QString FakeUpdateService::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void FakeUpdateService::setCheckAnswer(Answer answer) {
    std::lock_guard g(lock_);
    check_ = std::move(answer);
}

void FakeUpdateService::serveFile(const QString& path, QByteArray bytes, QByteArray contentType,
                                  QByteArray extraHeaders) {
    std::lock_guard g(lock_);
    files_[path] = Answer{200, std::move(contentType), std::move(bytes)};
    fileHeaders_[path] = std::move(extraHeaders);
}

void FakeUpdateService::removeFile(const QString& path) {
    std::lock_guard g(lock_);
    files_.remove(path);
    fileHeaders_.remove(path);
}

QByteArray FakeUpdateService::answer(const QByteArray& request) {
    const QString path = QString::fromLatin1(pathOf(request));
    Answer a;
    QByteArray extraHeaders;
    {
        std::lock_guard g(lock_);
        if (path == QLatin1String(kCheckPath)) {
            a = check_;
        } else if (files_.contains(path)) {
            a = files_.value(path);
            extraHeaders = fileHeaders_.value(path);
        } else {
            a = Answer{404, "text/plain", "not here"};
        }
    }
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(a.status) + " " + reasonFor(a.status) + "\r\n";
    if (!a.contentType.isEmpty()) out += "Content-Type: " + a.contentType + "\r\n";
    out += extraHeaders;
    out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n";
    return out + a.body;
}

QList<QByteArray> FakeUpdateService::requestsFor(const QString& path) const {
    QList<QByteArray> out;
    for (const QByteArray& request : recording().messages())
        if (QString::fromLatin1(pathOf(request)) == path) out << request;
    return out;
}

QByteArray FakeUpdateService::bodyOf(const QByteArray& request) {
    const qsizetype end = request.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : request.mid(end + 4);
}

QByteArray FakeUpdateService::headerOf(const QByteArray& request, const QByteArray& name) {
    const qsizetype end = request.indexOf("\r\n\r\n");
    for (const QByteArray& line : request.left(end).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

namespace {

std::optional<QByteArray> readFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return std::nullopt;
    }
    return file.readAll();
}

class UpdateServiceOptions : public FakeTcpService {
public:
    UpdateServiceOptions()
        : FakeTcpService(QStringLiteral("update"),
                         QStringLiteral("the update service (HTTP: the check at /app_update.php, "
                                        "files by path)"),
                         [] { return std::make_unique<FakeUpdateService>(); }) {}

    void addOptions(QCommandLineParser& parser) override {
        FakeTcpService::addOptions(parser);
        parser.addOption({"update-check",
                          "The JSON body of the check's answer (application/json, 200).", "file"});
        parser.addOption({"update-file",
                          "Serves a file at a path, as /PATH=FILE (for example "
                          "/Kavora.dmg=image.sqfs and /Kavora.dmg.sig=image.sig); may be given "
                          "several times.",
                          "path=file"});
    }

    bool start(const QCommandLineParser& parser, const QString& address, QString* error) override {
        if (!FakeTcpService::start(parser, address, error)) return false;
        auto* service = static_cast<FakeUpdateService*>(port());
        if (!service) return true;
        if (parser.isSet("update-check")) {
            const auto body = readFile(parser.value("update-check"), error);
            if (!body) return false;
            service->setCheckAnswer({200, "application/json", *body});
        }
        for (const QString& item : parser.values("update-file")) {
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            if (!item.startsWith(QLatin1Char('/')) || equals < 2) {
                *error = QStringLiteral("not /PATH=FILE: %1").arg(item);
                return false;
            }
            const auto bytes = readFile(item.mid(equals + 1), error);
            if (!bytes) return false;
            service->serveFile(item.left(equals), *bytes);
        }
        return true;
    }
};
KAVORA_REGISTER_FAKE_SERVICE(UpdateServiceOptions);

}  // namespace

}  // namespace kavora::fake
