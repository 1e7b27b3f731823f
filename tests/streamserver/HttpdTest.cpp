/*
 * Runs a live RTSP server and talks to it over TCP to check how connections are served, limited
 * and ended. RtspTestServer wraps the httpd and records its requests and log lines, while
 * TestClient sends raw bytes and collects the answers, which are matched to requests by CSeq. The
 * server works on a thread of its own in the same process, so the tests wait for an answer, a log
 * line or a close before they judge the result. Rewording a log line in the server can therefore
 * break a test here.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "RtspTestServer.h"
#include "support/TestUtil.h"

using kavora::test::answerHeader;
using kavora::test::RtspTestServer;
using kavora::test::TestClient;
using kavora::test::waitUntil;

namespace {

std::string options(int cseq) {
    return "OPTIONS * RTSP/1.0\r\nCSeq: " + std::to_string(cseq) + "\r\n\r\n";
}

// Comparing this list checks the number of answers and their order at once.
std::vector<std::string> cseqsOf(const std::vector<std::string>& answers) {
    std::vector<std::string> cseqs;
    for (const auto& answer : answers)
        cseqs.push_back(answerHeader(answer, "CSeq"));
    return cseqs;
}

}  // namespace

TEST(Httpd, PipelinedRequestsAreAnsweredInOrder) {
    RtspTestServer server;
    ASSERT_EQ(server.start(), 1);
    TestClient client(server.port());
    // Two requests without Content-Length, then one with a body, in one write.
    ASSERT_TRUE(
        client.send(options(1) + options(2) +
                    "SET_PARAMETER * RTSP/1.0\r\nCSeq: 3\r\nContent-Length: 4\r\n\r\nabcd"));
    // One read may hold all three requests, so the bytes left over after one have to be parsed as
    // the next until none remain.
    const auto answers = client.answers(3);
    EXPECT_EQ(cseqsOf(answers), (std::vector<std::string>{"1", "2", "3"}));
    ASSERT_TRUE(server.waitForRequests(3));
    const auto requests = server.requests();
    EXPECT_EQ(requests[0].method, "OPTIONS");
    EXPECT_EQ(requests[2].method, "SET_PARAMETER");
    EXPECT_EQ(requests[2].body, "abcd");
}

TEST(Httpd, ARequestOneByteAtATimeGetsOneAnswer) {
    RtspTestServer server;
    ASSERT_EQ(server.start(), 1);
    TestClient client(server.port());
    const std::string request =
        "ANNOUNCE rtsp://127.0.0.1/1 RTSP/1.0\r\nCSeq: 4\r\nContent-Length: 3\r\n\r\nv=0";
    // The server logs this when a read leaves a request unfinished, so counting the line counts
    // such reads.
    const std::string waiting = "Raop Request not complete, waiting for more data...";
    // Each byte goes out once the server has read the one before, so each is a read of its own.
    for (size_t i = 0; i < request.size(); ++i) {
        ASSERT_TRUE(client.send(request.substr(i, 1)));
        if (i + 1 < request.size()) {
            // After byte i the count must reach i + 1 before the next byte is sent; otherwise two
            // bytes could share a read. The last byte completes the request and logs no such line.
            ASSERT_TRUE(waitUntil([&] { return server.loggedCount(waiting) == int(i) + 1; }));
        }
    }
    const auto answers = client.answers(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answerHeader(answers[0], "CSeq"), "4");
    ASSERT_TRUE(client.send(options(5)));
    EXPECT_EQ(cseqsOf(client.answers(1)), std::vector<std::string>{"5"});  // nothing in between
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].body, "v=0");
    // One line for each byte but the last. The second request adds none as long as it arrives in
    // one read.
    EXPECT_EQ(server.loggedCount(waiting), static_cast<int>(request.size()) - 1);
}

TEST(Httpd, ParseErrorsEndTheirConnectionOnly) {
    // The length in the last row is one more than the default limit of 4 * 1024 * 1024 = 4194304.
    struct Case {
        const char* request;
        const char* logLine;
    } cases[] = {
        {"options * RTSP/1.0\r\n\r\n", "Raop Error in parsing: HPE_INVALID_METHOD -1"},
        {"OPTIONS rtsp://h/x XTSP/1.0\r\n\r\n", "Raop Error in parsing: HPE_INVALID_CONSTANT 0"},
        // The body limit refuses the length before any body byte is sent.
        {"ANNOUNCE * RTSP/1.0\r\nContent-Length: 4194305\r\n\r\n",
         "Raop Error in parsing: HPE_INVALID_CONTENT_LENGTH"},
    };
    RtspTestServer server;
    ASSERT_EQ(server.start(), 1);
    // Connected before the errors, so its answer at the end shows that they did not touch other
    // connections.
    TestClient bystander(server.port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        TestClient client(server.port());
        ASSERT_TRUE(client.send(c.request));
        EXPECT_TRUE(client.closedByPeer());
        EXPECT_TRUE(server.logged(c.logLine));
    }
    ASSERT_TRUE(bystander.send(options(1)));
    EXPECT_EQ(bystander.answers(1).size(), 1u);
}

TEST(Httpd, TheBodyLimitIsASetting) {
    RtspTestServer server;
    // The limit is in place before the first connection is made: 16 bytes then pass and 17 do not.
    httpd_set_body_limit(server.httpd(), 16);
    ASSERT_EQ(server.start(), 1);
    TestClient client(server.port());
    ASSERT_TRUE(client.send("SETUP * RTSP/1.0\r\nCSeq: 1\r\nContent-Length: 16\r\n\r\n" +
                            std::string(16, 'x')));
    EXPECT_EQ(client.answers(1).size(), 1u);
    // No body follows, so the announced length alone ends a connection that has just been served.
    ASSERT_TRUE(client.send("SETUP * RTSP/1.0\r\nCSeq: 2\r\nContent-Length: 17\r\n\r\n"));
    EXPECT_TRUE(client.closedByPeer());
}

TEST(Httpd, AnswersThatDisconnectAndRequestsWithoutAnswer) {
    // A null answer sends nothing and keeps the connection open, as the answer to request 2 shows.
    // The disconnect flag closes the connection after its answer has gone out.
    RtspTestServer server(48, [](const http_request_t* request) -> http_response_t* {
        const std::string method = http_request_get_method(request);
        if (method == "GET_PARAMETER") return nullptr;  // no answer
        http_response_t* response = RtspTestServer::okWithCSeq(request);
        if (method == "TEARDOWN") http_response_set_disconnect(response, 1);
        return response;
    });
    ASSERT_EQ(server.start(), 1);
    TestClient client(server.port());
    ASSERT_TRUE(client.send("GET_PARAMETER * RTSP/1.0\r\nCSeq: 1\r\n\r\n" + options(2)));
    EXPECT_EQ(cseqsOf(client.answers(1)), std::vector<std::string>{"2"});
    EXPECT_TRUE(server.logged("Raop Didn't get response"));
    // What follows a disconnecting answer in the same read is dropped.
    ASSERT_TRUE(client.send("TEARDOWN * RTSP/1.0\r\nCSeq: 3\r\n\r\n" + options(4)));
    // Two answers are asked for, so a wrong answer to request 4 would show up here.
    EXPECT_EQ(cseqsOf(client.answers(2)), std::vector<std::string>{"3"});
    EXPECT_TRUE(client.closedByPeer());
    EXPECT_TRUE(server.logged("Raop Disconnecting on software request"));
    EXPECT_TRUE(waitUntil([&] { return server.liveConnections() == 0; }));
    // Requests 1, 2 and 3 are on record; 4 was dropped before the handler and not just left
    // unanswered.
    EXPECT_EQ(server.requests().size(), 3u);
}

// 48 connections are served; the 49th waits in the backlog until one of them ends.
TEST(Httpd, TheConnectionTable) {
    RtspTestServer server(48);
    ASSERT_EQ(server.start(), 1);
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 48; ++i) {
        clients.push_back(std::make_unique<TestClient>(server.port()));
        ASSERT_TRUE(clients.back()->send(options(i)));
        // Reading the answer before the next client connects proves that this connection already
        // has its place in the table.
        ASSERT_EQ(clients.back()->answers(1).size(), 1u) << i;
    }
    TestClient waiting(server.port());
    // The kernel completes the handshake for a listening socket before the server accepts, so
    // being connected does not yet mean being served.
    ASSERT_TRUE(waiting.connected());
    ASSERT_TRUE(waiting.send(options(49)));
    // Two round trips on another connection let every pass of the server see the new peer: a
    // server that took it in would have answered it or, with no room, closed it by now.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(clients[0]->send(options(100 + round)));
        ASSERT_EQ(clients[0]->answers(1).size(), 1u);
    }
    EXPECT_TRUE(waiting.nothingPending());
    EXPECT_EQ(server.liveConnections(), 48);
    // This frees one of the 48 places, and the request that has been waiting is read and answered
    // without being sent again.
    clients.back()->close();
    EXPECT_EQ(cseqsOf(waiting.answers(1)), std::vector<std::string>{"49"});
}

TEST(Httpd, StartStopAndPorts) {
    RtspTestServer server;
    EXPECT_FALSE(httpd_is_running(server.httpd()));
    httpd_stop(server.httpd());  // stopping a stopped server does nothing
    ASSERT_EQ(server.start(), 1);
    EXPECT_NE(server.port(), 0);
    EXPECT_TRUE(httpd_is_running(server.httpd()));
    // httpd_start returns 1 when it started, 0 when already running and -1 on failure. The port
    // stays 0 because this call starts nothing.
    unsigned short again = 0;
    EXPECT_EQ(httpd_start(server.httpd(), &again), 0);  // already running: nothing changes
    EXPECT_EQ(again, 0);

    TestClient client(server.port());
    ASSERT_TRUE(client.send(options(1)));
    ASSERT_EQ(client.answers(1).size(), 1u);
    // Nothing is sent while stopping: the thread waits with no time-out, so only its wake-up
    // descriptor can end the wait.
    server.stop();
    EXPECT_FALSE(httpd_is_running(server.httpd()));
    EXPECT_TRUE(client.closedByPeer());
    EXPECT_TRUE(waitUntil([&] { return server.liveConnections() == 0; }));
    // The listening socket must be gone too, or its backlog would still take a connection.
    EXPECT_FALSE(TestClient(server.port()).connected());
    EXPECT_TRUE(server.logged("Raop HTTP thread Exiting ,Mirror can't running!"));

    ASSERT_EQ(server.start(), 1);  // and again
    // The port is read again because a restart may have bound a different one.
    TestClient second(server.port());
    ASSERT_TRUE(second.send(options(2)));
    EXPECT_EQ(second.answers(1).size(), 1u);

    // A port that another socket listens on cannot be bound.
    RtspTestServer other;
    // A nonzero value asks for that very port, which the first server still holds.
    unsigned short taken = server.port();
    EXPECT_EQ(httpd_start(other.httpd(), &taken), -1);
    EXPECT_TRUE(other.logged("Raop Error initialising socket"));
    EXPECT_FALSE(httpd_is_running(other.httpd()));
}

TEST(Httpd, ResetEndsEveryConnection) {
    RtspTestServer server;
    ASSERT_EQ(server.start(), 1);
    TestClient a(server.port()), b(server.port());
    ASSERT_TRUE(a.send(options(1)) && b.send(options(2)));
    // Both answers are read first, so both connections have been accepted by the time of the reset
    // and neither is still in the backlog.
    ASSERT_EQ(a.answers(1).size(), 1u);
    ASSERT_EQ(b.answers(1).size(), 1u);
    httpd_reset_connections(server.httpd());
    EXPECT_TRUE(a.closedByPeer());
    EXPECT_TRUE(b.closedByPeer());
    EXPECT_TRUE(server.logged("Raop http reset and clear connections"));
    TestClient c(server.port());  // still listening
    ASSERT_TRUE(c.send(options(3)));
    EXPECT_EQ(c.answers(1).size(), 1u);
}

// Out of descriptors, accepting pauses instead of ending the server.
TEST(Httpd, CarriesOnWhenDescriptorsRunOut) {
    RtspTestServer server;
    ASSERT_EQ(server.start(), 1);
    rlimit original{};
    // The limit applies to the whole process, server thread included, so the old value has to be
    // put back.
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    // open returns the lowest free number, so probe marks where the free descriptors begin.
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    ::close(probe);
    rlimit low = original;
    // The soft limit is one above the highest number allowed, which leaves at most the eight from
    // probe to probe + 7. The hard limit stays as it was, so the soft one can be raised again.
    low.rlim_cur = static_cast<rlim_t>(probe + 8);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        fillers.push_back(fd);
    ::close(fillers.back());  // room for the client's socket alone
    // Taken off the list so that the loop below does not close this number again, when it may
    // belong to the client's socket.
    fillers.pop_back();
    // The client takes the one free descriptor. Its handshake can complete in the backlog, but
    // accepting it would need a second descriptor in this same process.
    TestClient client(server.port());
    // Both results are kept and asserted later: an ASSERT here would leave the test with the low
    // limit still set and the descriptors used up.
    const bool connected = client.connected();
    const bool paused = connected && waitUntil([&] { return server.logged("pausing accepts"); });
    for (int fd : fillers)
        ::close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &original), 0);
    ASSERT_TRUE(connected);
    ASSERT_TRUE(paused);
    // The connection has been waiting since the pause, so an answer shows that accepting resumed
    // without a new connect.
    ASSERT_TRUE(client.send(options(1)));
    EXPECT_EQ(cseqsOf(client.answers(1)), std::vector<std::string>{"1"});
    EXPECT_TRUE(httpd_is_running(server.httpd()));
}
