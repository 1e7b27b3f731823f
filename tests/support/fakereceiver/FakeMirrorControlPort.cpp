/*
 * Answers RTSP-style requests on a TCP port through rules in the port's script, and turns recorded
 * messages back into structured requests for tests. Each message is parsed into method, headers
 * and a property-list body converted to Qt values, and the rules choose their answer from that.
 * The setters and the rules share one mutex-guarded Config, so a changed setting applies from the
 * next request on. The executable's service creates the port without answers and adds them once
 * its base has started.
 */
#include "fakereceiver/FakeMirrorControlPort.h"

#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "fakereceiver/FakeTcpService.h"

namespace kavora::fake {

// Shared by the setters and the rule lambdas, which may run on different threads; touch the fields
// only with lock held.
struct FakeMirrorControlPort::Config {
    std::mutex lock;
    qint64 dataPort = 0;
    QByteArray audioSetupBody;
    QByteArray optionsBody;
    bool answerSetups = true;
    bool answerOptions = true;
    QByteArray closeOn;
};

namespace {

// Recurses through dicts and arrays and copies every value out, so the result stays valid after
// the tree is freed. A null node, or a type without a case such as a date, becomes an invalid
// QVariant.
QVariant toVariant(plist_t node) {
    if (!node) return {};
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            QVariantMap map;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                if (!key) break;
                map.insert(QString::fromUtf8(key), toVariant(value));
                // The key is a copy that must be freed here, while value still belongs to the dict
                // and must not be. A null key, tested above, marks the end of the dict.
                std::free(key);
            }
            std::free(it);
            return map;
        }
        case PLIST_ARRAY: {
            QVariantList list;
            for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
                list << toVariant(plist_array_get_item(node, i));
            return list;
        }
        case PLIST_UINT: {
            uint64_t v = 0;
            plist_get_uint_val(node, &v);
            return QVariant::fromValue<qulonglong>(v);
        }
        case PLIST_BOOLEAN: {
            uint8_t v = 0;
            plist_get_bool_val(node, &v);
            return bool(v);
        }
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(node, &v);
            return v;
        }
        case PLIST_STRING: {
            char* v = nullptr;
            plist_get_string_val(node, &v);
            const QString s = QString::fromUtf8(v ? v : "");
            std::free(v);
            return s;
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* v = plist_get_data_ptr(node, &length);
            // The pointer leads into the node itself, so unlike the string above it is copied and
            // not freed. The explicit length keeps zero bytes in the data.
            return QByteArray(v, qsizetype(length));
        }
        default:
            return {};
    }
}

}  // namespace

QVariant FakeMirrorControlPort::plistToVariant(const QByteArray& body) {
    if (body.isEmpty()) return {};
    plist_t root = nullptr;
    // On unreadable input root stays null, which toVariant turns into an invalid QVariant.
    plist_from_memory(body.constData(), uint32_t(body.size()), &root);
    const QVariant value = toVariant(root);
    if (root) plist_free(root);
    return value;
}

// Needs the empty line that ends the headers and a request line of exactly three parts split at
// single spaces: "SETUP /a RTSP/1.0" passes, "SETUP /a" gives nullopt. The third part is not
// checked.
std::optional<MirrorControlRequest> MirrorControlRequest::parse(const QByteArray& message) {
    const qsizetype end = message.indexOf("\r\n\r\n");
    if (end < 0) return std::nullopt;
    const QList<QByteArray> lines = message.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3) return std::nullopt;
    MirrorControlRequest r;
    r.method = requestLine[0];
    r.url = requestLine[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Skips lines with no colon or no name before it. Only the first colon separates, so a
        // value such as "a:b" stays whole.
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon);
        r.headerNames << name;
        // A repeated header keeps its last value here, while headerNames lists every occurrence.
        r.headers.insert(name.toLower(), line.mid(colon + 1).trimmed());
    }
    // -1 means that no CSeq was sent; one that is not a number becomes 0.
    r.cseq = r.headers.contains("cseq") ? r.headers.value("cseq").toInt() : -1;
    // Everything after the four separator bytes is the body. Content-Length is not consulted, so
    // the message must already be cut to one request.
    r.body = message.mid(end + 4);
    r.plist = FakeMirrorControlPort::plistToVariant(r.body);
    return r;
}

qint64 MirrorControlRequest::streamType() const {
    const QVariantList streams = plist.toMap().value("streams").toList();
    if (streams.isEmpty()) return -1;
    bool ok = false;
    const qint64 type = streams.first().toMap().value("type").toLongLong(&ok);
    return ok ? type : -1;
}

// For cseq 3 and body "{}" this gives the status line, "CSeq: 3", "Content-Length: 2", the empty
// line and then "{}".
QByteArray FakeMirrorControlPort::answer(int cseq, const QByteArray& body) {
    QByteArray bytes = "RTSP/1.0 200 OK\r\nCSeq: " + QByteArray::number(cseq) + "\r\n";
    if (!body.isEmpty()) bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    bytes += "\r\n" + body;
    return bytes;
}

QByteArray FakeMirrorControlPort::audioSetupAnswerBody(qint64 dataPort) {
    plist_t root = plist_new_dict();
    plist_t streams = plist_new_array();
    plist_t stream = plist_new_dict();
    plist_dict_set_item(stream, "type", plist_new_uint(96));
    // The cast wraps a negative port: -1 becomes 18446744073709551615.
    plist_dict_set_item(stream, "dataPort", plist_new_uint(uint64_t(dataPort)));
    // A child added to an array or dict belongs to it from then on, so freeing root alone releases
    // the whole tree.
    plist_array_append_item(streams, stream);
    plist_dict_set_item(root, "streams", streams);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    QByteArray result(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    plist_free(root);
    return result;
}

// The element goes in unescaped, so it has to bring its own tags. A "type" of 96 is placed beside
// it.
QByteArray FakeMirrorControlPort::audioSetupAnswerXml(const QByteArray& dataPortElement) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>streams</key><array><dict><key>type</key><integer>96</integer>"
           "<key>dataPort</key>" +
           dataPortElement + "</dict></array></dict></plist>";
}

FakeMirrorControlPort::FakeMirrorControlPort(bool withAnswers)
    : FakeTcpPort(QStringLiteral("mirror-control"), rtspFramer()),
      config_(std::make_shared<Config>()) {
    if (withAnswers) addDefaultAnswers();
}

// Adds the close rule ahead of the answering rule; a second call would add both again. The lambdas
// hold their own reference to Config, which keeps it alive even after config_ is destroyed, as
// happens before the FakeTcpPort base is torn down.
void FakeMirrorControlPort::addDefaultAnswers() {
    std::shared_ptr<Config> config = config_;
    ReplyRule close;
    close.description = QStringLiteral("close on a method");
    close.close = true;
    close.match = [config](const QByteArray& message) {
        const auto request = MirrorControlRequest::parse(message);
        std::lock_guard guard(config->lock);
        return request && !config->closeOn.isEmpty() && request->method == config->closeOn;
    };
    script().add(std::move(close));

    ReplyRule answers;
    answers.description = QStringLiteral("answer as configured");
    // No matcher is set: the lambda tells the methods apart itself, and returns no bytes when a
    // request is to stay unanswered or cannot be parsed.
    answers.reply = [config](const QByteArray& message) -> QByteArray {
        const auto request = MirrorControlRequest::parse(message);
        if (!request) return {};
        std::lock_guard guard(config->lock);
        if (request->method == "SETUP") {
            if (!config->answerSetups) return {};
            // A body from setAudioSetupBody() wins over the data port. Any other SETUP, the video
            // one included, gets a 200 without a body.
            return answer(request->cseq, request->isAudioSetup()
                                             ? (config->audioSetupBody.isEmpty()
                                                    ? audioSetupAnswerBody(config->dataPort)
                                                    : config->audioSetupBody)
                                             : QByteArray());
        }
        if (request->method == "OPTIONS") {
            if (!config->answerOptions) return {};
            return answer(request->cseq, config->optionsBody);
        }
        return answer(request->cseq);
    };
    script().add(std::move(answers));
}

void FakeMirrorControlPort::setAudioDataPort(qint64 port) {
    std::lock_guard guard(config_->lock);
    config_->dataPort = port;
}

void FakeMirrorControlPort::setAudioSetupBody(const QByteArray& body) {
    std::lock_guard guard(config_->lock);
    config_->audioSetupBody = body;
}

void FakeMirrorControlPort::setOptionsBody(const QByteArray& body) {
    std::lock_guard guard(config_->lock);
    config_->optionsBody = body;
}

void FakeMirrorControlPort::setAnswerSetups(bool answer) {
    std::lock_guard guard(config_->lock);
    config_->answerSetups = answer;
}

void FakeMirrorControlPort::setAnswerOptions(bool answer) {
    std::lock_guard guard(config_->lock);
    config_->answerOptions = answer;
}

void FakeMirrorControlPort::setCloseOn(const QByteArray& method) {
    std::lock_guard guard(config_->lock);
    config_->closeOn = method;
}

// Parses the whole recording again on each call. Messages that parse() rejects are left out, here
// and so in countOf() too.
QList<MirrorControlRequest> FakeMirrorControlPort::requests() const {
    QList<MirrorControlRequest> result;
    for (const QByteArray& message : recording().messages())
        if (auto request = MirrorControlRequest::parse(message)) result << *request;
    return result;
}

int FakeMirrorControlPort::countOf(const QByteArray& method) const {
    int n = 0;
    for (const MirrorControlRequest& r : requests())
        n += r.method == method ? 1 : 0;
    return n;
}

namespace {

class MirrorControlPortService : public FakeTcpService {
public:
    MirrorControlPortService()
        : FakeTcpService(QStringLiteral("mirror-control"),
                         QStringLiteral("the mirroring control port (51040, RTSP-style)"),
                         [] { return std::make_unique<FakeMirrorControlPort>(false); }) {}

    void addOptions(QCommandLineParser& parser) override {
        FakeTcpService::addOptions(parser);
        parser.addOption({"mirror-control-data-port",
                          "The audio data port named in the audio SETUP answer (say the "
                          "--audio-rtp-port).",
                          "port"});
        parser.addOption({"mirror-control-options-body",
                          "The body of every OPTIONS answer: an encoder change in JSON.", "json"});
        parser.addOption({"mirror-control-no-options",
                          "Leave OPTIONS heartbeats unanswered (the sender recasts)."});
    }

    bool start(const QCommandLineParser& parser, const QString& address, QString* error) override {
        if (!FakeTcpService::start(parser, address, error)) return false;
        // The factory above builds only FakeMirrorControlPort, so the cast holds. A null port
        // stays null and leaves nothing to configure.
        auto* mirror = static_cast<FakeMirrorControlPort*>(port());
        if (!mirror) return true;
        mirror->addDefaultAnswers();  // behind the --mirror-control-reply rules
        // Without the option the data port stays 0; text that is not a number also gives 0.
        if (parser.isSet("mirror-control-data-port"))
            mirror->setAudioDataPort(parser.value("mirror-control-data-port").toLongLong());
        mirror->setOptionsBody(parser.value("mirror-control-options-body").toUtf8());
        mirror->setAnswerOptions(!parser.isSet("mirror-control-no-options"));
        return true;
    }
};
KAVORA_REGISTER_FAKE_SERVICE(MirrorControlPortService);

}  // namespace

}  // namespace kavora::fake
