#pragma once
// The embedded HTTP server from which the receiver downloads the shared file. It serves GET and
// HEAD, with one byte range, of exactly the file last shared and nothing else: any other target
// is refused with 400 and the connection closed before the method or the body is looked at;
// other methods on the shared file get 405. Only the connected receiver's address is served
// unless any peer is allowed.
//
// It answers on threads of its own; start and stop come from the main thread.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace httplib {
class Server;
}

namespace kavora {

struct FilrEdoreServerOptions {
    std::uint16_t port = 0;  // 0: any free port (tests)
    QString documentRoot;
    // The announced path of the shared file (percent-encoded); empty: nothing is shared.
    std::function<QString()> sharedFilePath;
    // The address of the receiver that may download; empty: nobody.
    std::function<QString()> allowedPeer;
    bool acceptAnyPeer = false;
};

class FilrEdoreServer {
public:
    explicit FilrEdoreServer(FilrEdoreServerOptions options);
    ~FilrEdoreServer();
    FilrEdoreServer(const FilrEdoreServer&) = delete;
    FilrEdoreServer& operator=(const FilrEdoreServer&) = delete;

    // Listens on all IPv4 interfaces. True when it serves, also when it already did; false (and
    // "Httpserver start error....." logged) when the port cannot be had.
    bool start();
    // Stops listening and ends every connection; a later start listens again.
    void stop();
    bool isRunning() const { return thread_.joinable(); }
    // The bound port while running.
    std::uint16_t port() const { return boundPort_; }

private:
    FilrEdoreServerOptions options_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::uint16_t boundPort_ = 0;
};

}  // namespace kavora
