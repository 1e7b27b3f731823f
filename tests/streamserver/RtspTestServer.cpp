#include "RtspTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>

namespace kavora::test {

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The request object answers lookups by name only: these are the names the tests look at.
const char* const kHeaderNames[] = {"CSeq",      "Content-Type", "Content-Length", "User-Agent",
                                    "Transport", "Session",      "X-Test"};

}  // namespace

std::string RecordedRequest::header(const std::string& lowerName) const {
    const auto found = headers.find(lowerName);
    return found == headers.end() ? std::string() : found->second;
}

RtspTestServer::RtspTestServer(int maxConnections, Answer answer)
    : answer_(answer ? std::move(answer) : Answer(okWithCSeq)) {
    logger_ = logger_init();
    logger_set_level(logger_, 7);
    logger_set_callback(logger_, log, this);
    const httpd_callbacks_t callbacks{this, connInit, connRequest, connDestroy};
    httpd_ = httpd_init(logger_, &callbacks, maxConnections);
}

RtspTestServer::~RtspTestServer() {
    httpd_free(httpd_);
    logger_free(logger_);
}

int RtspTestServer::start() {
    port_ = 0;
    return httpd_start(httpd_, &port_);
}

void RtspTestServer::stop() {
    httpd_stop(httpd_);
}

std::vector<RecordedRequest> RtspTestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::string> RtspTestServer::logLines() const {
    std::lock_guard lock(mutex_);
    return log_;
}

bool RtspTestServer::logged(const std::string& text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(log_.begin(), log_.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    });
}

int RtspTestServer::loggedCount(const std::string& text) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

int RtspTestServer::liveConnections() const {
    std::lock_guard lock(mutex_);
    return live_;
}

bool RtspTestServer::waitForRequests(size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (requests().size() >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return requests().size() >= count;
}

http_response_t* RtspTestServer::okWithCSeq(const http_request_t* request) {
    http_response_t* response = http_response_init("RTSP/1.0", 200, "OK");
    if (const char* cseq = http_request_get_header(request, "CSeq"))
        http_response_add_header(response, "CSeq", cseq);
    http_response_finish(response, nullptr, 0);
    return response;
}

void* RtspTestServer::connInit(void* opaque, const unsigned char*, int, const unsigned char*, int) {
    auto* server = static_cast<RtspTestServer*>(opaque);
    std::lock_guard lock(server->mutex_);
    ++server->live_;
    return server;
}

void RtspTestServer::connRequest(void* user, http_request_t* request, http_response_t** response) {
    auto* server = static_cast<RtspTestServer*>(user);
    RecordedRequest recorded;
    recorded.method = http_request_get_method(request);
    if (const char* url = http_request_get_url(request)) recorded.url = url;
    for (const char* name : kHeaderNames)
        if (const char* value = http_request_get_header(request, name))
            recorded.headers[lowered(name)] = value;
    int length = 0;
    if (const char* body = http_request_get_data(request, &length))
        recorded.body.assign(body, static_cast<size_t>(length));
    *response = server->answer_(request);
    std::lock_guard lock(server->mutex_);
    server->requests_.push_back(std::move(recorded));
}

void RtspTestServer::connDestroy(void* user) {
    auto* server = static_cast<RtspTestServer*>(user);
    std::lock_guard lock(server->mutex_);
    --server->live_;
}

void RtspTestServer::log(void* context, int, const char* message) {
    auto* server = static_cast<RtspTestServer*>(context);
    std::lock_guard lock(server->mutex_);
    server->log_.emplace_back(message);
}

TestClient::TestClient(unsigned short port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) close();
}

TestClient::~TestClient() {
    close();
}

void TestClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool TestClient::send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::vector<std::string> TestClient::answers(size_t count, int timeoutMs) {
    std::vector<std::string> whole;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Cut whole answers off the front of what was read.
        for (;;) {
            const size_t headEnd = buffer_.find("\r\n\r\n");
            if (headEnd == std::string::npos) break;
            const std::string head = buffer_.substr(0, headEnd + 4);
            const std::string length = answerHeader(head, "Content-Length");
            const size_t total = headEnd + 4 + (length.empty() ? 0 : std::stoul(length));
            if (buffer_.size() < total) break;
            whole.push_back(buffer_.substr(0, total));
            buffer_.erase(0, total);
        }
        if (whole.size() >= count) return whole;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || fd_ < 0) return whole;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return whole;
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return whole;
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

bool TestClient::closedByPeer(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (::poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 1))) <= 0) return false;
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
        if (n < 0) return false;
        buffer_.append(chunk, static_cast<size_t>(n));
    }
    return false;
}

bool TestClient::nothingPending() {
    char byte;
    const ssize_t n = ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

std::string answerHeader(const std::string& answer, const std::string& name) {
    const std::string wanted = lowered(name) + ":";
    size_t at = answer.find("\r\n");
    while (at != std::string::npos && at + 2 < answer.size()) {
        const size_t next = answer.find("\r\n", at + 2);
        const std::string line = answer.substr(at + 2, next - at - 2);
        if (lowered(line.substr(0, wanted.size())) == wanted) {
            const size_t value = line.find_first_not_of(' ', wanted.size());
            return value == std::string::npos ? std::string() : line.substr(value);
        }
        at = next;
    }
    return {};
}

}  // namespace kavora::test
