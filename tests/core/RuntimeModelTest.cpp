/*
 * Checks the threading and storage helpers that the rest of the program builds on. A serial queue
 * runs work one item at a time on its own thread, and the main queue brings work back to the main
 * thread. The notification center calls its observers directly on the thread that posts. The user
 * defaults keep typed values in a file and fall back to registered ones. Results written on other
 * threads are read after a sync, after the queue is destroyed, or through atomics.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "support/TestUtil.h"

using namespace kavora;

TEST(SerialQueueThreads, RunsWorkInOrderOnItsOwnNamedThread) {
    SerialQueue queue("com.kavora.test.queue");
    std::mutex lock;
    std::vector<int> order;
    // Overwritten by each item, so in the end it names the thread of the last one.
    std::atomic<QThread*> ranOn{nullptr};
    for (int i = 0; i < 100; ++i) {
        queue.async([&, i] {
            ranOn = QThread::currentThread();
            std::lock_guard g(lock);
            order.push_back(i);
        });
    }
    // Acts as a barrier: the empty item runs after the 100 before it, and sync returns once it is
    // done. Without it, order could be read while the queue is still filling it.
    queue.sync([] {});
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(ranOn.load(), queue.thread());
    EXPECT_NE(ranOn.load(), QThread::currentThread());
    EXPECT_EQ(queue.thread()->objectName(), "com.kavora.test.queue");
}

TEST(SerialQueueThreads, SyncFromTheQueueRunsInlineAndAfterWaits) {
    SerialQueue queue("q");
    std::atomic<bool> inner{false};
    // The inner call is made on the queue's own thread. If it waited for its turn it would wait
    // for the outer item, which can't finish before it, and the test would hang.
    queue.sync([&] { queue.sync([&] { inner = queue.isCurrent(); }); });
    EXPECT_TRUE(inner);

    // Deferred: a timer far off has not fired once the queue has run what came before it (a
    // short one may have, on a loaded machine); a short one fires.
    std::atomic<int> fired{0}, farOff{0};
    queue.after(600000, [&] { farOff = 1; });
    queue.after(30, [&] { fired = 1; });
    queue.sync([] {});
    EXPECT_EQ(farOff, 0);
    EXPECT_TRUE(test::waitUntil([&] { return fired == 1; }, 2000));
}

TEST(SerialQueueThreads, DestructionRunsWorkAlreadyQueued) {
    // Outlives the queue, whose destructor still runs the items that increment it.
    std::atomic<int> count{0};
    {
        SerialQueue queue("q");
        for (int i = 0; i < 50; ++i)
            queue.async([&] { ++count; });
    }
    EXPECT_EQ(count, 50);
}

TEST(MainQueueThreads, HopsFromAWorkerToTheMainThread) {
    SerialQueue queue("q");
    std::atomic<bool> onMain{false};
    queue.async([&] { MainQueue::async([&] { onMain = MainQueue::isCurrent(); }); });
    // With the test itself on the main thread, the wait has to let queued main-thread work run. A
    // plain sleep would keep the hop from ever arriving.
    EXPECT_TRUE(test::waitUntil([&] { return onMain.load(); }));
}

TEST(NotificationCenter, DeliversOnThePostersThreadInOrderAndForgetsDeadOwners) {
    NotificationCenter center;
    std::vector<QString> calls;
    auto owner = std::make_unique<QObject>();
    center.addObserver("a", owner.get(), [&](const Notification& n) {
        calls.push_back("first:" + n.object.toString());
    });
    // With no owner to follow, this observer stays registered when the other two go.
    center.addObserver("a", nullptr, [&](const Notification&) { calls.push_back("second"); });
    center.addObserver("b", owner.get(), [&](const Notification&) { calls.push_back("b"); });

    // Posting calls the observers before it returns, in the order they were added, so the result
    // can be read at once.
    center.post("a", QStringLiteral("x"));
    EXPECT_EQ(calls, (std::vector<QString>{"first:x", "second"}));

    owner.reset();  // its observers go with it
    calls.clear();
    center.post("a");
    center.post("b");
    EXPECT_EQ(calls, (std::vector<QString>{"second"}));
    EXPECT_EQ(center.observerCount("b"), 0);
}

TEST(NotificationCenter, RemovalByOwnerAndNameAndToken) {
    NotificationCenter center;
    QObject owner;
    int a = 0, b = 0, c = 0;
    center.addObserver("a", &owner, [&](const Notification&) { ++a; });
    center.addObserver("b", &owner, [&](const Notification&) { ++b; });
    // An observer without an owner can't be removed by owner, so its token is kept.
    const auto token = center.addObserver("c", nullptr, [&](const Notification&) { ++c; });
    // Removes the pair of owner and name: the same owner's observer for "b" stays and is called
    // once.
    center.removeObserver(&owner, "a");
    center.removeObserver(token);
    center.post("a");
    center.post("b");
    center.post("c");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 0);
}

TEST(NotificationCenterThreads, PostFromAnotherThreadRunsThere) {
    NotificationCenter center;
    SerialQueue queue("poster");
    std::atomic<QThread*> ranOn{nullptr};
    center.addObserver("n", nullptr,
                       [&](const Notification&) { ranOn = QThread::currentThread(); });
    // Posts from the queue's thread and waits for it. The observer was added on the test's thread
    // but must not be moved back there.
    queue.sync([&] { center.post("n"); });
    EXPECT_EQ(ranOn.load(), queue.thread());
}

// An absent integer reads 0, just like a stored 0, so hasStoredValue is what tells them apart. A
// registered default changes what is read without counting as stored. A stored 0 wins over the
// registered 1, and removing it brings the 1 back.
TEST(UserDefaults, AbsentAndZeroAreToldApartAndRegisteredDefaultsFillIn) {
    test::TempDir dir;
    UserDefaults defaults(dir.file("d.ini"));
    EXPECT_FALSE(defaults.hasStoredValue("n"));
    EXPECT_EQ(defaults.integerForKey("n"), 0);
    EXPECT_FALSE(defaults.objectForKey("n").isValid());

    defaults.registerDefaults({{"n", 1}});
    EXPECT_EQ(defaults.integerForKey("n"), 1);
    EXPECT_FALSE(defaults.hasStoredValue("n"));

    defaults.setInteger("n", 0);
    EXPECT_TRUE(defaults.hasStoredValue("n"));
    EXPECT_EQ(defaults.integerForKey("n"), 0);

    defaults.removeObjectForKey("n");
    EXPECT_EQ(defaults.integerForKey("n"), 1);
}

TEST(UserDefaults, ValuesSurviveAReopenWithTheirTypes) {
    test::TempDir dir;
    {
        // The block ends this object's life, so the values below come from the file and not from
        // its memory.
        UserDefaults defaults(dir.file("d.ini"));
        defaults.setString("KavoraMacClientAutoAccept", "true");
        defaults.setDouble("ReqUpdateTimeRemain", 1766000000.5);
        defaults.setInteger("kKeepScreenRatioKey", 1);
        // A comma and a non-ASCII letter, both of which a text format can easily mangle.
        defaults.setString("KavoraMacClientName", "Büro, Raum 2");
        defaults.synchronize();
    }
    UserDefaults defaults(dir.file("d.ini"));
    EXPECT_EQ(defaults.stringForKey("KavoraMacClientAutoAccept"), "true");
    EXPECT_DOUBLE_EQ(defaults.doubleForKey("ReqUpdateTimeRemain"), 1766000000.5);
    EXPECT_EQ(defaults.integerForKey("kKeepScreenRatioKey"), 1);
    EXPECT_EQ(defaults.stringForKey("KavoraMacClientName"), "Büro, Raum 2");
}
