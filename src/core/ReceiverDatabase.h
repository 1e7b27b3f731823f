#pragma once
// The database of receiver records, on SQLite. Schema version 1 (PRAGMA user_version); a file of
// version 0 is migrated when it is opened. Every operation may run on any thread: one connection
// serves them all, one operation (or one transaction) at a time. Values always go in as bound
// parameters.
#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/ReceiverRecords.h"

struct sqlite3;

namespace kavora {

class ReceiverDatabase {
public:
    static constexpr int kSchemaVersion = 1;
    enum class Table { HistoryDeviceList, ConnectByIpDeviceList };

    // Opens (creating it and its folder) the file at path and migrates it to schemaVersion.
    // When that fails the reason is logged and the database lives in memory for this process.
    static std::shared_ptr<ReceiverDatabase> open(const QString& path, int schemaVersion);
    static std::shared_ptr<ReceiverDatabase> openInMemory(int schemaVersion);
    // <user data folder>/<bundle id>/default.sqlite ($XDG_DATA_HOME, else ~/.local/share).
    static QString defaultPath();

    // Start-up: opens the default file with that schema version now, so that the migration runs
    // before anything else touches the database.
    static void configureDefault(int schemaVersion);
    // The default database; opened with kSchemaVersion on first use if start-up did not.
    static std::shared_ptr<ReceiverDatabase> defaultDatabase();
    // Replaces the default database (tests); none: the next use opens the default file again.
    static void setDefaultDatabase(std::shared_ptr<ReceiverDatabase> database);

    ~ReceiverDatabase();
    ReceiverDatabase(const ReceiverDatabase&) = delete;
    ReceiverDatabase& operator=(const ReceiverDatabase&) = delete;

    bool isInMemory() const { return inMemory_; }
    int schemaVersion();

    // Adds the record, or overwrites name and time of the record with its address.
    bool insertOrUpdate(Table table, const ReceiverRecord& record);
    // In one transaction: a known address is updated; a new one first deletes the oldest
    // records (smallest timeInterval) until fewer than maxRecords remain, then is added.
    bool insertOrUpdateKeepingAtMost(Table table, const ReceiverRecord& record, int maxRecords);
    bool deleteByIp(Table table, const QString& deviceIp);
    // In the order they were first stored.
    std::vector<ReceiverRecord> selectAll(Table table);
    std::optional<ReceiverRecord> selectByIp(Table table, const QString& deviceIp);

private:
    ReceiverDatabase(sqlite3* db, bool inMemory);
    static std::shared_ptr<ReceiverDatabase> openConnection(const QString& path, bool inMemory,
                                                            QString* error);
    bool migrate(int schemaVersion, QString* error);
    bool upsertLocked(Table table, const ReceiverRecord& record);

    std::mutex lock_;
    sqlite3* db_;
    bool inMemory_;
};

}  // namespace kavora
