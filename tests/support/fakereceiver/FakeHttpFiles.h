#pragma once
// The receiver's small HTTP servers: the one from which it offers a file to the sender, and the
// one on port 8000 that hands out its log archive. Each serves fixed bodies at fixed paths from a
// thread of its own, answers byte ranges like a receiver does (or, scripted, ignores them or
// answers with another status), and records every request's target and "Range" field.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace kavora::fake {

class FakeHttpFiles {
public:
    enum class Ranges { Honour, Ignore };
    struct Request {
        std::string target;
        std::string range;  // empty: none sent
    };

    FakeHttpFiles();
    ~FakeHttpFiles();

    // Listens on 127.0.0.1 (port 0: any free port); false when the port is taken.
    bool listen(const QString& address, std::uint16_t port);
    std::uint16_t port() const { return port_; }
    void stop();

    // The body served at a path (with its query, as sent).
    void serve(const std::string& target, QByteArray body);
    void setRanges(Ranges ranges);
    // Every answer has this status and no body (0: answer normally).
    void setStatus(int status);
    std::vector<Request> requests() const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, QByteArray> bodies_;
    Ranges ranges_ = Ranges::Honour;
    int status_ = 0;
    std::vector<Request> requests_;
};

}  // namespace kavora::fake
