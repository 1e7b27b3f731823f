/*
 * Exercises the SQLite store of receivers, which keeps two tables keyed by address: the device
 * history and the receivers connected by IP. The fixture opens a file in a temporary folder and
 * makes it the default database, on which the KavoraGlobal functions then work. The migration and
 * thread tests open their own files and call ReceiverDatabase directly. The sqlite3 command line
 * tool prepares old files and reads results back independently of the code under test. The last
 * test covers the wording of how long ago a receiver was used.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <mutex>
#include <thread>

#include "core/KavoraGlobalDatabase.h"
#include "core/Logger.h"
#include "core/ReceiverDatabase.h"
#include "core/UsageHistory.h"
#include "support/TestUtil.h"

using namespace kavora;
using Table = ReceiverDatabase::Table;

namespace {

// The whole log line that marks a migration. Its presence or absence tells the tests whether one
// ran.
const char kMigrationLine[] = "数据结构会自动迁移";

// What the sqlite3 tool prints for one statement on the file.
QString sqliteTool(const QString& file, const QString& sql) {
    // A separate process reads the file, so this shows what was really written to disk. A failing
    // tool marks the test as failed but doesn't stop it, and the result is text, so numbers are
    // compared as "1" or "2".
    QString output;
    EXPECT_EQ(test::runProgram("sqlite3", {file, sql}, &output), 0) << output.toStdString();
    return output.trimmed();
}

// Collects the log messages with flag 0 for as long as it lives. The capture hook is global and
// the destructor clears it, so two of these must not overlap. The mutex is there because a message
// may be logged from another thread.
struct SystemLog {
    SystemLog() {
        log::setCaptureHook([this](int flag, const std::string& message) {
            std::lock_guard guard(lock);
            if (flag == 0) lines << QString::fromStdString(message);
        });
    }
    ~SystemLog() { log::setCaptureHook(nullptr); }
    // Matches a complete message, not a part of one.
    bool contains(const QString& line) {
        std::lock_guard guard(lock);
        return lines.contains(line);
    }
    std::mutex lock;
    QStringList lines;
};

// The KavoraGlobal functions take no database argument, so SetUp has to set the default one before
// a test calls them. TearDown clears it again, so that later tests don't write to this file.
struct ReceiverDatabaseTest : ::testing::Test {
    void SetUp() override {
        database = ReceiverDatabase::open(path, ReceiverDatabase::kSchemaVersion);
        ASSERT_TRUE(database);
        ReceiverDatabase::setDefaultDatabase(database);
    }
    void TearDown() override { ReceiverDatabase::setDefaultDatabase(nullptr); }
    // Uses the plain insert, which has no limit of five, so a test can also store six records.
    void store(const QList<ConnectByIpDeviceList>& records) {
        for (const auto& r : records)
            KavoraGlobal::db_insertOrUpdate_connectByIp(r);
    }
    // A set, since the tests using it care which addresses remain and not in what order.
    static QSet<QString> ips(const std::vector<ConnectByIpDeviceList>& records) {
        QSet<QString> out;
        for (const auto& r : records)
            out.insert(r.deviceIp);
        return out;
    }
    // Declared first on purpose: path is built from it, and members are destroyed in reverse
    // order, so the fixture lets go of the database before the folder goes.
    test::TempDir dir;
    QString path = dir.file("data/default.sqlite");
    std::shared_ptr<ReceiverDatabase> database;
};

// The time comes before the name here, unlike in the record itself, so that the name can have a
// default.
ConnectByIpDeviceList byIp(const QString& ip, double t, const QString& name = "Room") {
    return {{ip, name, t}};
}

}  // namespace

TEST_F(ReceiverDatabaseTest, RecordsAreKeyedByAddress) {
    EXPECT_FALSE(database->isInMemory());
    EXPECT_EQ(database->schemaVersion(), 1);
    KavoraGlobal::db_insertOrUpdate({{"10.0.0.2", "Room", 100}});
    KavoraGlobal::db_insertOrUpdate({{"10.0.0.3", "Hall", 200}});
    KavoraGlobal::db_insertOrUpdate({{"10.0.0.2", "Renamed", 300}});  // overwrites name and time
    const auto all = KavoraGlobal::db_selectAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], (HistoryDeviceList{{"10.0.0.2", "Renamed", 300}}));
    EXPECT_EQ(KavoraGlobal::db_selectByIp("10.0.0.3")->deviceName, "Hall");
    EXPECT_FALSE(KavoraGlobal::db_selectByIp("10.0.0.9"));
    EXPECT_FALSE(KavoraGlobal::db_selectByIp(""));
    // The two kinds of record are apart.
    EXPECT_TRUE(KavoraGlobal::db_selectAll_connectByIp().empty());

    store({byIp("10.0.0.2", 1), byIp("10.0.0.4", 2)});
    KavoraGlobal::db_deleteByIp_connectByIp("10.0.0.2");
    EXPECT_EQ(ips(KavoraGlobal::db_selectAll_connectByIp()), QSet<QString>{"10.0.0.4"});

    // Kept in the file.
    EXPECT_EQ(
        sqliteTool(path, "SELECT deviceName FROM HistoryDeviceList WHERE deviceIp = '10.0.0.2'"),
        "Renamed");
}

// Quotes in a name or address must reach the table as plain text. If the last lookup were pasted
// into its statement, '1'='1' would hold for every row and a record would be found; as a value it
// equals no stored address. The count of two shows that the table is still there.
TEST_F(ReceiverDatabaseTest, NamesFromReceiversAreOnlyEverValues) {
    const QString name = "Robert'); DROP TABLE HistoryDeviceList;--";
    KavoraGlobal::db_insertOrUpdate({{"10.0.0.2", name, 1}});
    KavoraGlobal::db_insertOrUpdate({{"10.0.0.3' OR '1'='1", "x", 2}});
    EXPECT_EQ(KavoraGlobal::db_selectByIp("10.0.0.2")->deviceName, name);
    EXPECT_FALSE(KavoraGlobal::db_selectByIp("10.0.0.9' OR '1'='1"));
    EXPECT_EQ(KavoraGlobal::db_selectAll().size(), 2u);
}

TEST_F(ReceiverDatabaseTest, TheFiveRecordRule) {
    struct Case {
        const char* why;
        QList<ConnectByIpDeviceList> stored;
        ConnectByIpDeviceList added;
        QSet<QString> expected;
    };
    const QList<ConnectByIpDeviceList> five = {byIp("10.0.0.1", 50), byIp("10.0.0.2", 10),
                                               byIp("10.0.0.3", 40), byIp("10.0.0.4", 30),
                                               byIp("10.0.0.5", 20)};
    const Case cases[] = {
        {"a sixth address replaces the oldest",
         five,
         byIp("10.0.0.6", 60),
         {"10.0.0.1", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.6"}},
        {"a stored address is refreshed in place",
         five,
         byIp("10.0.0.2", 60, "New name"),
         {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"}},
        {"fewer than five: only added",
         {byIp("10.0.0.1", 1), byIp("10.0.0.2", 2)},
         byIp("10.0.0.3", 3),
         {"10.0.0.1", "10.0.0.2", "10.0.0.3"}},
        {"a time that is not known counts as the oldest",
         {byIp("10.0.0.1", 50), byIp("10.0.0.2", 10), byIp("10.0.0.3", 40), byIp("10.0.0.4", 30),
          byIp("10.0.0.5", 0)},
         byIp("10.0.0.6", 60),
         {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.6"}},
        {"more than five (an older release): back to five",
         five + QList{byIp("10.0.0.7", 5)},
         byIp("10.0.0.6", 60),
         {"10.0.0.1", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The cases share one database, so each starts by emptying the table.
        for (const auto& r : KavoraGlobal::db_selectAll_connectByIp())
            KavoraGlobal::db_deleteByIp_connectByIp(r.deviceIp);
        store(c.stored);
        KavoraGlobal::db_insertOrUpdate_connectByIp_keepingFive(c.added);
        const auto records = KavoraGlobal::db_selectAll_connectByIp();
        EXPECT_EQ(ips(records), c.expected);
        // The address set can't show whether a refresh changed the name and time, so the added
        // record is compared in full.
        for (const auto& r : records) {
            if (r.deviceIp == c.added.deviceIp) {
                EXPECT_EQ(r, c.added);
            }
        }
    }
    // A time of 0 stands for NULL here: records migrated from version 0 have none.
    sqliteTool(path,
               "UPDATE ConnectByIpDeviceList SET timeInterval = NULL WHERE deviceIp = '10.0.0.1'");
    KavoraGlobal::db_insertOrUpdate_connectByIp_keepingFive(byIp("10.0.0.8", 70));
    EXPECT_FALSE(ips(KavoraGlobal::db_selectAll_connectByIp()).contains("10.0.0.1"));
}

TEST(ReceiverDatabaseMigration, FromAVersionZeroFileMadeByTheSqliteTool) {
    test::TempDir dir;
    const QString path = dir.file("default.sqlite");
    sqliteTool(
        path,
        "CREATE TABLE HistoryDeviceList (deviceIp TEXT PRIMARY KEY NOT NULL, deviceName TEXT, "
        "timeInterval REAL);"
        "CREATE TABLE ConnectByIpDeviceList (deviceIp TEXT PRIMARY KEY NOT NULL, deviceName "
        "TEXT, timeInterval REAL);"
        "INSERT INTO HistoryDeviceList VALUES ('10.0.0.2', 'Room', 1700000000);"
        "INSERT INTO ConnectByIpDeviceList VALUES ('10.0.0.3', 'Hall', 1700000001);"
        "INSERT INTO ConnectByIpDeviceList VALUES ('10.0.0.4', 'Lab', 1700000002);");
    // SQLite gives a new file user_version 0, so the statements above need not set it.
    ASSERT_EQ(sqliteTool(path, "PRAGMA user_version"), "0");

    // Created after the file is prepared and before it is opened, so that it catches the migration
    // message.
    SystemLog log;
    {
        // The inner block closes the database before the sqlite3 tool inspects the file.
        auto database = ReceiverDatabase::open(path, 1);
        ASSERT_FALSE(database->isInMemory());
        EXPECT_EQ(database->schemaVersion(), 1);
        // Hides the byIp helper inside this block.
        const auto byIp = database->selectAll(Table::ConnectByIpDeviceList);
        ASSERT_EQ(byIp.size(), 2u);
        EXPECT_EQ(byIp[0], (ReceiverRecord{"10.0.0.3", "Hall", 0}));  // the time is dropped
        EXPECT_EQ(database->selectByIp(Table::HistoryDeviceList, "10.0.0.2")->timeInterval,
                  1700000000);  // the history keeps its times
    }
    EXPECT_TRUE(log.contains(kMigrationLine));
    EXPECT_EQ(sqliteTool(path, "PRAGMA user_version"), "1");
    EXPECT_EQ(
        sqliteTool(path, "SELECT count(*) FROM ConnectByIpDeviceList WHERE timeInterval IS NULL"),
        "2");

    // Opened again at version 1: nothing to migrate, nothing dropped.
    log.lines.clear();
    auto again = ReceiverDatabase::open(path, 1);
    // A time stored after the migration must survive the next opening. If the migration ran again
    // it would drop the 5, and the time would read 0.
    again->insertOrUpdate(Table::ConnectByIpDeviceList, {"10.0.0.3", "Hall", 5});
    again.reset();
    auto third = ReceiverDatabase::open(path, 1);
    EXPECT_EQ(third->selectByIp(Table::ConnectByIpDeviceList, "10.0.0.3")->timeInterval, 5);
    EXPECT_FALSE(log.contains(kMigrationLine));
}

TEST(ReceiverDatabaseMigration, AVersionZeroTableWithoutTimesAndANewFile) {
    test::TempDir dir;
    const QString old = dir.file("old.sqlite");
    sqliteTool(old,
               "CREATE TABLE ConnectByIpDeviceList (deviceIp TEXT PRIMARY KEY NOT NULL, deviceName "
               "TEXT);"
               "INSERT INTO ConnectByIpDeviceList VALUES ('10.0.0.3', 'Hall');");
    // This file lacks the timeInterval column and the whole history table. Both inserts below
    // write a time, one to each table, so they succeed only if opening has supplied what was
    // missing.
    auto database = ReceiverDatabase::open(old, 1);
    ASSERT_FALSE(database->isInMemory());
    EXPECT_EQ(database->selectAll(Table::ConnectByIpDeviceList).size(), 1u);
    EXPECT_TRUE(database->insertOrUpdateKeepingAtMost(Table::ConnectByIpDeviceList,
                                                      {"10.0.0.4", "Lab", 9}, 5));
    EXPECT_TRUE(database->insertOrUpdate(Table::HistoryDeviceList, {"10.0.0.4", "Lab", 9}));

    SystemLog log;
    auto fresh = ReceiverDatabase::open(dir.file("new/default.sqlite"), 1);
    EXPECT_EQ(fresh->schemaVersion(), 1);
    EXPECT_FALSE(log.contains(kMigrationLine));  // nothing was there to migrate
}

TEST(ReceiverDatabaseMigration, AFileThatCannotBeOpenedFallsBackToMemory) {
    test::TempDir dir;
    QFile garbage(dir.file("default.sqlite"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    QFile blocker(dir.file("folder"));  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Neither path can work: the first file isn't an SQLite database, and the second needs a
    // folder where a plain file stands. The caller still gets a working object and not null, but
    // its records live only in memory and are lost with it.
    for (const QString& path : {garbage.fileName(), dir.file("folder/default.sqlite")}) {
        SCOPED_TRACE(path.toStdString());
        auto database = ReceiverDatabase::open(path, 1);
        ASSERT_TRUE(database);
        EXPECT_TRUE(database->isInMemory());
        EXPECT_TRUE(database->insertOrUpdate(Table::HistoryDeviceList, {"10.0.0.2", "Room", 1}));
        EXPECT_EQ(database->selectAll(Table::HistoryDeviceList).size(), 1u);
    }
    EXPECT_EQ(garbage.size(), 4096);  // the unreadable file is left as it was
}

TEST(ReceiverDatabaseThreads, ConcurrentConnectionsNeverLeaveMoreThanFive) {
    test::TempDir dir;
    auto database = ReceiverDatabase::open(dir.file("default.sqlite"), 1);
    // Fills the table to the limit with times 0 to 4, older than whatever the threads add.
    for (int i = 0; i < 5; ++i)
        database->insertOrUpdate(Table::ConnectByIpDeviceList,
                                 {QString("10.0.0.%1").arg(i), "Old", double(i)});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Takes t by value because the loop goes on changing it. The addresses 10.1.t.i all
        // differ, so the 100 calls are all insertions and none is a refresh. Counting, deleting
        // and inserting have to act as one step: two threads that both made room before either
        // inserted could leave six. Only the final count is checked, as the order of the threads
        // varies.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                database->insertOrUpdateKeepingAtMost(
                    Table::ConnectByIpDeviceList,
                    {QString("10.1.%1.%2").arg(t).arg(i), "New", 100.0 + t * 100 + i}, 5);
                database->selectAll(Table::ConnectByIpDeviceList);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(database->selectAll(Table::ConnectByIpDeviceList).size(), 5u);
}

TEST(UsageHistory, TimeAgoTable) {
    struct Case {
        double ago;
        const char* key;
        int count;
    };
    constexpr double kDay = 86400;
    // Whole units are counted and the rest is dropped: 119 seconds is 1 minute, and 86399 seconds
    // is 23 hours. A month is 30 days and a year 365, so 360 days gives 12 months. Below 60
    // seconds the singular minute key is used, but from 60 on the plural key comes even with a
    // count of 1, and hours have just the plural. Times in the future read as one minute.
    const Case cases[] = {
        {0, "Timestamp_minute", 1},
        {59, "Timestamp_minute", 1},
        {60, "Timestamp_minutes", 1},
        {119, "Timestamp_minutes", 1},
        {120, "Timestamp_minutes", 2},
        {3599, "Timestamp_minutes", 59},
        {3600, "Timestamp_hours", 1},
        {7200, "Timestamp_hours", 2},
        {kDay - 1, "Timestamp_hours", 23},
        {kDay, "Timestamp_day", 1},
        {2 * kDay, "Timestamp_days", 2},
        {30 * kDay, "Timestamp_month", 1},
        {360 * kDay, "Timestamp_months", 12},
        {365 * kDay, "Timestamp_year", 1},
        {3 * 365 * kDay, "Timestamp_years", 3},
        {-10, "Timestamp_minute", 1},          // a time in the future
        {-400 * kDay, "Timestamp_minute", 1},  // far in the future
    };
    // A fixed present keeps the table independent of the clock.
    const double now = 1700000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ago);
        const auto text = KavoraGlobal::usageHistoryText(now - c.ago, now);
        EXPECT_STREQ(text.key, c.key);
        EXPECT_EQ(text.count, c.count);
    }
    EXPECT_EQ(KavoraGlobal::usageHistory(now - 2 * kDay, now), "2 days ago");
    EXPECT_EQ(KavoraGlobal::usageHistory(now - 10, now), "1 minute ago");
}
