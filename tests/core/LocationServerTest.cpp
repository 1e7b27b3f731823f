/*
 * Checks how the platform's location answer becomes a status of -1, 0 or 1, and when a change is
 * announced. The mapping is tested directly as a function of the answer and the current status.
 * The polling server is then run against a fake source whose value the test changes while the
 * server is alive, counting the notifications that arrive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "core/KVLocationServer.h"
#include "core/Timings.h"
#include "platform/NotificationCenter.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// The value is shared with the test, because the server takes ownership of the source and the test
// still has to change the answer afterwards. It is atomic since the server's loop may read it on
// another thread.
struct FakeLocation : LocationAuthorizationSource {
    std::shared_ptr<std::atomic<int>> value;
    explicit FakeLocation(std::shared_ptr<std::atomic<int>> v) : value(std::move(v)) {}
    int authorizationStatus() override { return value->load(); }
};

}  // namespace

TEST(KVLocationServer, StatusFromThePlatformAnswer) {
    struct Case {
        int value;
        std::int64_t current, status;
    };
    // Only an unknown answer depends on the current status: 4 leaves 0 at 0 and 1 at 1, and -3
    // leaves -1 at -1. Known answers override it, so kDenied turns -1 into 0.
    const Case cases[] = {
        {LocationAuthorizationSource::kNotDetermined, 1, -1},
        {LocationAuthorizationSource::kRestricted, 1, 0},
        {LocationAuthorizationSource::kDenied, -1, 0},
        {LocationAuthorizationSource::kAuthorized, 0, 1},
        {4, 0, 0},  // unknown: unchanged
        {4, 1, 1},
        {-3, -1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KVLocationServer::statusFromAuthorization(c.value, c.current), c.status)
            << c.value;
}

TEST(KVLocationServerThreads, ChangesArePostedOnceEachAndUndecidedPostsNothing) {
    // A short poll interval lets many rounds fit into each 150 wait below, so a notification
    // repeated on every round would be counted.
    Timings::current().locationPoll = 10;
    auto value = std::make_shared<std::atomic<int>>(LocationAuthorizationSource::kNotDetermined);
    QObject owner;
    int posts = 0;  // main thread only
    NotificationCenter::defaultCenter().addObserver(kLocationAuthorizeChanged, &owner,
                                                    [&](const Notification&) { ++posts; });
    test::LogCapture log;  // the loop logs on its own queue
    {
        KVLocationServer server(std::make_unique<FakeLocation>(value));
        test::spin(150);
        EXPECT_EQ(posts, 0) << "not determined from the start: no notification";
        EXPECT_EQ(KVLocationServer::getLocationServerStatus(), -1);

        value->store(LocationAuthorizationSource::kAuthorized);
        ASSERT_TRUE(test::waitUntil([&] { return posts == 1; }));
        EXPECT_EQ(KVLocationServer::getLocationServerStatus(), 1);
        value->store(LocationAuthorizationSource::kDenied);
        ASSERT_TRUE(test::waitUntil([&] { return posts == 2; }));
        EXPECT_EQ(KVLocationServer::getLocationServerStatus(), 0);
        // 9 is no known answer: the status stays 0 and the count stays 2, but the value is still
        // logged, as the last check shows.
        value->store(9);
        test::spin(150);
        EXPECT_EQ(posts, 2);
        EXPECT_EQ(KVLocationServer::getLocationServerStatus(), 0);
    }
    test::spin(20);
    EXPECT_TRUE(log.lines().contains("Location Server Status -1 -- > 1"));
    EXPECT_TRUE(log.lines().contains("--default--9"));
    Timings::reset();
}
