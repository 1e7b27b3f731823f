/*
 * Tests the stored history of receivers and the address suggestions drawn from it. The writes take
 * the receiver last set with setChoseDevice and run on the database queue, so a test chooses a
 * receiver, asks for the write and drains the queue before it reads. The suggestion tests fill the
 * table directly and then check order, prefix filter and titles.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>
#include <latch>

#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalDatabase.h"
#include "core/ReceiverDatabase.h"
#include "discovery/IpSuggestions.h"
#include "discovery/ReceiverHistory.h"
#include "platform/SerialQueue.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

struct ReceiverHistoryTest : ::testing::Test {
    void SetUp() override {
        KavoraGlobal::resetForTesting();
        // The reset comes before this, so that each test starts with a queue and a database of its
        // own.
        KavoraGlobal::createDatabaseQueue();
        ReceiverDatabase::setDefaultDatabase(ReceiverDatabase::open(dir.file("db.sqlite"), 1));
    }
    void TearDown() override {
        ReceiverDatabase::setDefaultDatabase(nullptr);
        KavoraGlobal::resetForTesting();
    }
    static void choose(const QString& ip, const QString& name) {
        auto device = std::make_shared<Device>();
        device->setMHostIp(ip);
        device->setMDevicename(name);
        KavoraGlobal::setChoseDevice(device);
    }
    // An empty task run with sync returns only after the tasks queued before it, so finished
    // writes can be read afterwards.
    static void drainDatabaseQueue() {
        KavoraGlobal::getDatabaseQueue()->sync([] {});
    }
    test::TempDir dir;
};

}  // namespace

TEST_F(ReceiverHistoryTest, SessionsAreRecordedOnTheDatabaseQueue) {
    // Milliseconds divided by 1000, because the record keeps its time in seconds; the check below
    // leaves one second of slack.
    const double before = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    choose("10.0.0.2", "Room");
    ReceiverHistory::updateOrInsertDatabase();
    drainDatabaseQueue();
    const auto history = KavoraGlobal::db_selectByIp("10.0.0.2");
    ASSERT_TRUE(history);
    EXPECT_EQ(history->deviceName, "Room");
    EXPECT_GE(history->timeInterval, before - 1);
    EXPECT_TRUE(KavoraGlobal::db_selectAll_connectByIp().empty());  // a list session: history only

    ReceiverHistory::updateOrInsertDatabase_connectByIp();
    drainDatabaseQueue();
    EXPECT_EQ(KavoraGlobal::db_selectAll_connectByIp().size(), 1u);

    // Without a chosen receiver nothing is written.
    KavoraGlobal::setChoseDevice(nullptr);
    ReceiverHistory::updateOrInsertDatabase();
    ReceiverHistory::updateOrInsertDatabase_connectByIp();
    drainDatabaseQueue();
    EXPECT_EQ(KavoraGlobal::db_selectAll().size(), 1u);
}

TEST_F(ReceiverHistoryTest, TwoQuickConnectionsLeaveFiveRecords) {
    for (int i = 1; i <= 5; ++i)
        KavoraGlobal::db_insertOrUpdate_connectByIp(
            {{QString("10.0.0.%1").arg(i), "Old", i * 1.0}});
    // Both are written before the queue runs either: it waits until both are queued.
    std::latch queued(1);
    KavoraGlobal::getDatabaseQueue()->async([&queued] { queued.wait(); });
    choose("10.0.1.1", "First");
    ReceiverHistory::updateOrInsertDatabase_connectByIp();
    choose("10.0.1.2", "Second");
    ReceiverHistory::updateOrInsertDatabase_connectByIp();
    // Must come before the drain, which would otherwise wait forever behind the blocked task.
    queued.count_down();
    drainDatabaseQueue();
    QSet<QString> ips;
    for (const auto& r : KavoraGlobal::db_selectAll_connectByIp())
        ips.insert(r.deviceIp);
    EXPECT_EQ(ips, (QSet<QString>{"10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.1.1", "10.0.1.2"}));
}

TEST_F(ReceiverHistoryTest, SuggestionsNewestFirstFilteredByPrefix) {
    // The times 10, 30, 20 differ from the order of insertion, so newest first cannot come out by
    // chance.
    KavoraGlobal::db_insertOrUpdate_connectByIp({{"10.0.0.5", "Old", 10}});
    KavoraGlobal::db_insertOrUpdate_connectByIp({{"192.168.1.2", "New", 30}});
    KavoraGlobal::db_insertOrUpdate_connectByIp({{"192.168.7.9", "", 20}});
    const DeviceInformationList five = IpSuggestions::fiveConnectedIP();
    ASSERT_EQ(five.size(), 3);
    EXPECT_EQ(five[0].deviceIP, "192.168.1.2");
    EXPECT_EQ(five[2].deviceIP, "10.0.0.5");

    struct Case {
        QString text;
        QStringList expected;
    };
    // The text is compared as typed: the blank at the end of the last case is not trimmed, so
    // nothing matches.
    const Case cases[] = {
        {"192.1", {"192.168.1.2", "192.168.7.9"}},
        {"192.168.1", {"192.168.1.2"}},
        {"10.", {"10.0.0.5"}},
        {"", {}},     // an empty field lets none pass
        {"0.0", {}},  // a prefix, not a part
        {"192.168.1.2 ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QStringList got;
        for (const auto& item : IpSuggestions::refreshSuggestedItems(five, c.text))
            got << item.deviceIP;
        EXPECT_EQ(got, c.expected);
    }
}

TEST(IpSuggestions, Titles) {
    EXPECT_EQ(IpSuggestions::titleForItem({"10.0.0.2", ""}), "10.0.0.2");
    // An empty name and a single blank give the bare address, but two blanks count as a name.
    EXPECT_EQ(IpSuggestions::titleForItem({"10.0.0.2", " "}), "10.0.0.2");
    EXPECT_EQ(IpSuggestions::titleForItem({"10.0.0.2", "Room"}), "10.0.0.2  (Room)");
    EXPECT_EQ(IpSuggestions::titleForItem({"10.0.0.2", "  "}), "10.0.0.2  (  )");
    // The name is put in literally: neither "%1" nor markup is replaced or escaped.
    EXPECT_EQ(IpSuggestions::titleForItem({"10.0.0.2", "%1 <b>"}), "10.0.0.2  (%1 <b>)");
}
