#pragma once
// A connection server of the stream-server library on an ephemeral port, answering RTSP
// requests as a test says, recording every request and log line; and a blocking client on
// 127.0.0.1 that reads whole answers.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "streamserver/httpd.h"

namespace kavora::test {

struct RecordedRequest {
    std::string method;
    std::string url;
    std::map<std::string, std::string> headers;  // as sent, names lower-cased
    std::string body;
    std::string header(const std::string& lowerName) const;
};

class RtspTestServer {
public:
    // The answer to one request: 200 OK with its CSeq by default. Runs on the server's thread.
    using Answer = std::function<http_response_t*(const http_request_t*)>;

    explicit RtspTestServer(int maxConnections = 48, Answer answer = {});
    ~RtspTestServer();
    RtspTestServer(const RtspTestServer&) = delete;
    RtspTestServer& operator=(const RtspTestServer&) = delete;

    int start();  // httpd_start's result
    void stop();
    unsigned short port() const { return port_; }
    httpd_t* httpd() const { return httpd_; }

    std::vector<RecordedRequest> requests() const;
    std::vector<std::string> logLines() const;
    bool logged(const std::string& text) const;      // a line containing text
    int loggedCount(const std::string& text) const;  // lines containing text
    int liveConnections() const;
    // Waits (bounded) until count requests were handled.
    bool waitForRequests(size_t count) const;

    static http_response_t* okWithCSeq(const http_request_t* request);

private:
    static void* connInit(void* opaque, const unsigned char*, int, const unsigned char*, int);
    static void connRequest(void* user, http_request_t* request, http_response_t** response);
    static void connDestroy(void* user);
    static void log(void* context, int level, const char* message);

    Answer answer_;
    logger_t* logger_ = nullptr;
    httpd_t* httpd_ = nullptr;
    unsigned short port_ = 0;
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
    std::vector<std::string> log_;
    int live_ = 0;
};

class TestClient {
public:
    explicit TestClient(unsigned short port);  // connects to 127.0.0.1
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(const std::string& bytes);
    // Reads until count whole answers (status line, headers, Content-Length body) arrived or
    // the time is up; returns those that did.
    std::vector<std::string> answers(size_t count, int timeoutMs = 5000);
    // Whether the server closed the connection (waits at most timeoutMs for it).
    bool closedByPeer(int timeoutMs = 5000);
    // Neither data nor an end of the connection waits right now.
    bool nothingPending();
    void close();

private:
    int fd_ = -1;
    std::string buffer_;
};

// The value of a header line in one answer, or "" without it.
std::string answerHeader(const std::string& answer, const std::string& name);

}  // namespace kavora::test
