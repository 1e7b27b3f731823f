#include "fileshare/FilrEdoreServer.h"

#include <httplib.h>

#include <atomic>
#include <chrono>

#include <QFile>

#include "core/Logger.h"
#include "fileshare/FilrEdoreConnection.h"

namespace kavora {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

bool peerAllowed(const FilrEdoreServerOptions& options, const std::string& peer) {
    if (options.acceptAnyPeer) return true;
    const QString allowed = options.allowedPeer ? options.allowedPeer() : QString();
    return !allowed.isEmpty() && allowed.toStdString() == peer;
}

// Sends [offset, offset + length) of the file, chunk by chunk as the peer takes them.
void sendFilePart(httplib::Response& res, const FilrEdoreAnswer& answer) {
    auto file = std::make_shared<QFile>(answer.file);
    if (!file->open(QIODevice::ReadOnly)) {
        res.status = 404;
        return;
    }
    const std::uint64_t start = answer.offset;
    res.set_content_provider(
        answer.length, answer.contentType,
        [file, start](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (!file->seek(static_cast<qint64>(start + offset))) return false;
            const QByteArray bytes = file->read(static_cast<qint64>(std::min(length, kChunk)));
            if (bytes.isEmpty()) return false;
            return sink.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        });
}

}  // namespace

FilrEdoreServer::FilrEdoreServer(FilrEdoreServerOptions options) : options_(std::move(options)) {}

FilrEdoreServer::~FilrEdoreServer() {
    stop();
}

bool FilrEdoreServer::start() {
    if (isRunning()) return true;
    server_ = std::make_unique<httplib::Server>();
    // Without the library's SO_REUSEPORT: a second server on the port must fail, not share it.
    server_->set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // One answer per connection ("Connection: close"): a refused request must end its
    // connection, and the library ends one only when it was going to end it anyway. A receiver
    // fetches one file, so the extra connections cost nothing worth keeping them for.
    server_->set_keep_alive_max_count(1);
    const FilrEdoreConnection connection(options_.documentRoot);

    // Every request is answered here, before the library's routing: what is served, and how,
    // is decided by the connection's rules alone.
    server_->set_pre_routing_handler(
        [this, connection](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Date", httpDate());
            res.set_header("Accept-Ranges", "bytes");
            if (!peerAllowed(options_, req.remote_addr)) {
                KVLogWarn("the file server refuses a request from {}", req.remote_addr);
                res.status = 403;
                return httplib::Server::HandlerResponse::Handled;
            }
            FilrEdoreRequest request{req.method, req.target, std::nullopt};
            if (req.has_header("Range")) request.range = req.get_header_value("Range");
            const QString shared = options_.sharedFilePath ? options_.sharedFilePath() : QString();
            const FilrEdoreAnswer answer = connection.answer(request, shared);

            // The library would cut the body to the ranges it read itself, which it gets wrong; the
            // range is ours (the request object is the library's own, made for this call).
            const_cast<httplib::Request&>(req).ranges.clear();
            res.status = answer.status;
            for (const auto& [name, value] : answer.headers)
                res.set_header(name.c_str(), value);
            if (answer.status == 200 || answer.status == 206) sendFilePart(res, answer);
            return httplib::Server::HandlerResponse::Handled;
        });

    const std::string host = "0.0.0.0";
    int port = options_.port;
    if (port == 0) {
        port = server_->bind_to_any_port(host);
    } else if (!server_->bind_to_port(host, port)) {
        port = -1;
    }
    if (port <= 0) {
        KVLogError("Httpserver start error.....");
        server_.reset();
        return false;
    }
    boundPort_ = static_cast<std::uint16_t>(port);
    // Returns once the loop runs (or has ended): a stop before it runs would go unseen.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([server = server_.get(), ended] {
        server->listen_after_bind();
        *ended = true;
    });
    while (!server_->is_running() && !*ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    KVLogInfo("the file server listens on port {}", boundPort_);
    return true;
}

void FilrEdoreServer::stop() {
    if (!isRunning()) return;
    server_->stop();
    thread_.join();
    server_.reset();
    boundPort_ = 0;
}

}  // namespace kavora
