#include "fakereceiver/FakeHttpFiles.h"

#include <httplib.h>

#include <atomic>
#include <chrono>

#include <QFile>
#include <charconv>

#include "fakereceiver/FakeService.h"

namespace kavora::fake {
namespace {

// "bytes=N-" and "bytes=N-M": the only forms a sender asks for.
bool rangeOf(const std::string& field, std::size_t size, std::size_t* first, std::size_t* last) {
    if (field.rfind("bytes=", 0) != 0) return false;
    const std::string spec = field.substr(6);
    const std::size_t dash = spec.find('-');
    if (dash == std::string::npos || dash == 0) return false;
    std::size_t a = 0, b = size ? size - 1 : 0;
    std::from_chars(spec.data(), spec.data() + dash, a);
    if (dash + 1 < spec.size())
        std::from_chars(spec.data() + dash + 1, spec.data() + spec.size(), b);
    *first = a;
    *last = std::min(b, size ? size - 1 : 0);
    return true;
}

}  // namespace

FakeHttpFiles::FakeHttpFiles() = default;

FakeHttpFiles::~FakeHttpFiles() {
    stop();
}

bool FakeHttpFiles::listen(const QString& address, std::uint16_t port) {
    server_ = std::make_unique<httplib::Server>();
    // One answer per connection, so that a stop never waits for an idle client to go.
    server_->set_keep_alive_max_count(1);
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        requests_.push_back({req.target, req.get_header_value("Range")});
        const_cast<httplib::Request&>(req).ranges.clear();  // the ranges are answered here
        if (status_ != 0) {
            res.status = status_;
            return httplib::Server::HandlerResponse::Handled;
        }
        const auto found = bodies_.find(req.target);
        if (found == bodies_.end()) {
            res.status = 404;
            return httplib::Server::HandlerResponse::Handled;
        }
        const std::string body = found->second.toStdString();
        std::size_t first = 0, last = 0;
        if (ranges_ == Ranges::Honour && req.has_header("Range") &&
            rangeOf(req.get_header_value("Range"), body.size(), &first, &last)) {
            if (first >= body.size()) {
                res.status = 416;
                res.set_header("Content-Range", "bytes */" + std::to_string(body.size()));
                return httplib::Server::HandlerResponse::Handled;
            }
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                std::to_string(last) + "/" +
                                                std::to_string(body.size()));
            res.set_content(body.substr(first, last - first + 1), "application/octet-stream");
        } else {
            res.status = 200;
            res.set_content(body, "application/octet-stream");
        }
        return httplib::Server::HandlerResponse::Handled;
    });
    const std::string host = address.toStdString();
    const int bound = port == 0 ? server_->bind_to_any_port(host)
                                : (server_->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        server_.reset();
        return false;
    }
    port_ = static_cast<std::uint16_t>(bound);
    // Returns once the loop runs (or has ended): a stop before it runs would go unseen.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([server = server_.get(), ended] {
        server->listen_after_bind();
        *ended = true;
    });
    while (!server_->is_running() && !*ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void FakeHttpFiles::stop() {
    if (!server_) return;
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
}

void FakeHttpFiles::serve(const std::string& target, QByteArray body) {
    std::lock_guard lock(mutex_);
    bodies_[target] = std::move(body);
}

void FakeHttpFiles::setRanges(Ranges ranges) {
    std::lock_guard lock(mutex_);
    ranges_ = ranges;
}

void FakeHttpFiles::setStatus(int status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

std::vector<FakeHttpFiles::Request> FakeHttpFiles::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

namespace {

// --log-port <port> --log-file <archive>: the receiver's log archive at
// "/remote/logcat?operation=11".
class FakeLogService : public FakeService {
public:
    QString name() const override { return QStringLiteral("log"); }
    void addOptions(QCommandLineParser& parser) override {
        parser.addOption({QStringLiteral("log-port"),
                          QStringLiteral("Serve the receiver's log archive over HTTP here."),
                          QStringLiteral("port")});
        parser.addOption({QStringLiteral("log-file"),
                          QStringLiteral("The archive to serve (default: a small text)."),
                          QStringLiteral("file")});
    }
    bool start(const QCommandLineParser& parser, const QString& address, QString* error) override {
        if (!parser.isSet(QStringLiteral("log-port"))) return true;
        QByteArray body(600, 'L');
        if (parser.isSet(QStringLiteral("log-file"))) {
            QFile file(parser.value(QStringLiteral("log-file")));
            if (!file.open(QIODevice::ReadOnly)) {
                *error = QStringLiteral("cannot read %1").arg(file.fileName());
                return false;
            }
            body = file.readAll();
        }
        server_.serve("/remote/logcat?operation=11", body);
        if (!server_.listen(address, parser.value(QStringLiteral("log-port")).toUShort())) {
            *error = QStringLiteral("the log port is taken");
            return false;
        }
        return true;
    }

private:
    FakeHttpFiles server_;
};
KAVORA_REGISTER_FAKE_SERVICE(FakeLogService);

}  // namespace

}  // namespace kavora::fake
