// The connection server and the logger under several threads (run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "RtspTestServer.h"
#include "streamserver/logger.h"

using kavora::test::RtspTestServer;
using kavora::test::TestClient;

// Runs the connection server and the logger under concurrent use, where a race may show as a
// crash, a hang or a sanitizer report. The server is stopped while clients connect, or while
// another thread resets its connections, and must then report that it no longer runs and be able
// to start again. The logger has its level and callback swapped while writers log, and no line may
// be lost.
TEST(HttpdThreads, ClientsOnThreadsThenAStopWhileTheyTalk) {
    RtspTestServer server;
    ASSERT_EQ(server.start(), 1);
    std::atomic<int> answered{0};
    std::atomic<bool> stopping{false};
    std::vector<std::thread> clients;
    for (int t = 0; t < 4; ++t) {
        clients.emplace_back([&, t] {
            for (int i = 0; !stopping; ++i) {
                TestClient client(server.port());
                if (!client.connected()) return;  // stopped
                const std::string cseq = std::to_string(t * 1000 + i);
                if (!client.send("OPTIONS * RTSP/1.0\r\nCSeq: " + cseq + "\r\n\r\n")) return;
                if (client.answers(1).size() == 1) ++answered;
            }
        });
    }
    // Waiting for 40 answers makes sure that the stop hits a server already in use.
    while (answered < 40)
        std::this_thread::yield();
    server.stop();  // while connections come and go
    // Set only after the stop has returned. Set earlier, the clients could finish first and the
    // stop would meet an idle server.
    stopping = true;
    for (auto& client : clients)
        client.join();
    EXPECT_FALSE(httpd_is_running(server.httpd()));
    EXPECT_EQ(server.liveConnections(), 0);
    ASSERT_EQ(server.start(), 1);
    TestClient after(server.port());
    ASSERT_TRUE(after.send("OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n"));
    EXPECT_EQ(after.answers(1).size(), 1u);
}

TEST(HttpdThreads, StopAndResetFromOtherThreads) {
    RtspTestServer server;
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(server.start(), 1);
        TestClient client(server.port());
        ASSERT_TRUE(client.send("OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n"));
        // The answered request guarantees an established connection before reset and stop run
        // against each other.
        ASSERT_EQ(client.answers(1).size(), 1u);
        std::thread resetter([&] { httpd_reset_connections(server.httpd()); });
        std::thread stopper([&] { server.stop(); });
        resetter.join();
        stopper.join();
        EXPECT_FALSE(httpd_is_running(server.httpd()));
    }
}

namespace {

struct Counter {
    std::atomic<int> lines{0};
};

void count(void* context, int, const char*) {
    // Several writers may be in here at once, hence the atomic counter.
    ++static_cast<Counter*>(context)->lines;
}

}  // namespace

TEST(LoggerThreads, WritersWhileTheLevelAndCallbackChange) {
    logger_t* logger = logger_init();
    Counter first, second;
    logger_set_callback(logger, count, &first);
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                logger_write(logger, LOGGER_ERR, "line %d", i);
        });
    std::thread changer([&] {
        for (int i = 0; !done; ++i) {
            logger_set_level(logger, i % 2 ? LOGGER_DEBUG : LOGGER_WARNING);
            logger_set_callback(logger, count, i % 2 ? &second : &first);
        }
    });
    for (auto& writer : writers)
        writer.join();
    // The changer runs until the last writer has finished, so the swaps overlap the writing. It is
    // joined before the counters are read and the logger is freed.
    done = true;
    changer.join();
    // Three writers of 2000 lines make 6000. How they split between the counters depends on
    // timing, so only the sum is checked.
    EXPECT_EQ(first.lines + second.lines, 6000);  // errors pass at every level
    logger_free(logger);
}
