#include "core/ReceiverDatabase.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <atomic>

#include "core/Logger.h"
#include "platform/BundleInfo.h"
#include "platform/PrivateFiles.h"

namespace kavora {
namespace {

// Table names come from the enum only, never from outside input.
const char* tableName(ReceiverDatabase::Table table) {
    return table == ReceiverDatabase::Table::HistoryDeviceList ? "HistoryDeviceList"
                                                               : "ConnectByIpDeviceList";
}

// The migration creates and completes the tables listed here. A new enum value needs an entry here
// and its own case in tableName, which maps every value but the first to the second name.
constexpr ReceiverDatabase::Table kTables[] = {ReceiverDatabase::Table::HistoryDeviceList,
                                               ReceiverDatabase::Table::ConnectByIpDeviceList};

// One prepared statement; values are bound, never written into the text.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql) : db_(db) {
        // On failure stmt_ stays null; step() then reports an error, so run() and scalar() fail
        // without a separate check after construction.
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt_, nullptr) != SQLITE_OK)
            KVLogError("database: cannot prepare \"{}\": {}", sql, sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT);
    }
    void bind(int index, double value) { sqlite3_bind_double(stmt_, index, value); }
    void bind(int index, int value) { sqlite3_bind_int(stmt_, index, value); }
    // SQLITE_ROW, SQLITE_DONE or an error (logged).
    int step() {
        if (!stmt_) return SQLITE_ERROR;
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_FULL) {
            static std::atomic<bool> told{false};
            if (!told.exchange(true))
                KVLogWarn("database: the disk is full: receiver records are not saved");
        } else if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            KVLogError("database: {}", sqlite3_errmsg(db_));
        }
        return rc;
    }
    bool run() { return step() == SQLITE_DONE; }
    // The first column of the first row (none on error), leaving the statement inactive.
    std::optional<int> scalar() {
        std::optional<int> value;
        if (step() == SQLITE_ROW) value = sqlite3_column_int(stmt_, 0);
        if (stmt_) sqlite3_reset(stmt_);
        return value;
    }
    QString text(int column) const {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt_, column));
    }
    double real(int column) const { return sqlite3_column_double(stmt_, column); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

bool exec(sqlite3* db, const QString& sql, QString* error = nullptr) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    // The text is copied before SQLite's message is freed. The connection's own last error stands
    // in when there is no message.
    const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    if (error) *error = text;
    KVLogError("database: \"{}\" failed: {}", sql, text);
    return false;
}

// Rolls back unless committed.
class Transaction {
public:
    // IMMEDIATE takes the write lock at the start, so waiting for another connection happens here
    // and not between the reads and writes of the transaction.
    explicit Transaction(sqlite3* db) : db_(db) { open_ = exec(db_, "BEGIN IMMEDIATE"); }
    ~Transaction() {
        // Runs on each return that did not reach commit(), so callers can simply return on an
        // error. A transaction that never began is left alone.
        if (open_) exec(db_, "ROLLBACK");
    }
    bool ok() const { return open_; }
    bool commit() {
        open_ = false;
        return exec(db_, "COMMIT");
    }

private:
    sqlite3* db_;
    bool open_;
};

ReceiverRecord readRecord(const Statement& row) {
    // Relies on the column order deviceIp, deviceName, timeInterval in the SELECT. A NULL time is
    // read as 0, the value for unknown.
    return {row.text(0), row.text(1), row.real(2)};
}

std::mutex& defaultLock() {
    // Created on first use, so it is ready even when called during the start-up of other static
    // objects.
    static std::mutex lock;
    return lock;
}
std::shared_ptr<ReceiverDatabase>& defaultSlot() {
    static std::shared_ptr<ReceiverDatabase> database;
    return database;
}

}  // namespace

ReceiverDatabase::ReceiverDatabase(sqlite3* db, bool inMemory) : db_(db), inMemory_(inMemory) {}

ReceiverDatabase::~ReceiverDatabase() {
    // Closing needs all statements finalized. They are local to the operations, so none outlives
    // the call that made it.
    sqlite3_close(db_);
}

std::shared_ptr<ReceiverDatabase> ReceiverDatabase::openConnection(const QString& path,
                                                                   bool inMemory, QString* error) {
    sqlite3* db = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, so each use of db_ must hold
    // lock_.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const QByteArray name = inMemory ? QByteArray(":memory:") : QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) != SQLITE_OK) {
        *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        // SQLite can hand back a connection even when opening fails, and it must be closed after
        // its error text has been read.
        sqlite3_close(db);
        return nullptr;
    }
    // A file locked by another connection is retried for up to 2000 ms before the operation fails
    // as busy.
    sqlite3_busy_timeout(db, 2000);
    return std::shared_ptr<ReceiverDatabase>(new ReceiverDatabase(db, inMemory));
}

std::shared_ptr<ReceiverDatabase> ReceiverDatabase::open(const QString& path, int schemaVersion) {
    QString error;
    // The records name the receivers and where they are: the user's alone. The journal that
    // the database makes beside the file takes the file's mode.
    if (!makePrivateFolder(QFileInfo(path).absolutePath(), path == defaultPath())) {
        error = QStringLiteral("cannot create the folder");
    } else if (!makePrivateFile(path)) {
        error = QStringLiteral("cannot create the file");
    } else if (auto database = openConnection(path, false, &error)) {
        std::lock_guard guard(database->lock_);
        if (database->migrate(schemaVersion, &error)) return database;
    }
    KVLogError("database: cannot open {} ({}); records are kept in memory until the end", path,
               error);
    return openInMemory(schemaVersion);
}

std::shared_ptr<ReceiverDatabase> ReceiverDatabase::openInMemory(int schemaVersion) {
    QString error;
    auto database = openConnection(QString(), true, &error);
    if (!database) {
        // With no connection even in memory there is nothing left to fall back on, so callers of
        // open() can get null too.
        KVLogError("database: cannot open a database in memory: {}", error);
        return nullptr;
    }
    std::lock_guard guard(database->lock_);
    database->migrate(schemaVersion, &error);
    return database;
}

QString ReceiverDatabase::defaultPath() {
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir(data).filePath(QString::fromLatin1(kBundleIdentifier) +
                               QStringLiteral("/default.sqlite"));
}

void ReceiverDatabase::configureDefault(int schemaVersion) {
    // The file is opened and migrated before the default lock is taken, so that lock is held only
    // for the swap.
    auto database = open(defaultPath(), schemaVersion);
    std::lock_guard guard(defaultLock());
    defaultSlot() = std::move(database);
}

std::shared_ptr<ReceiverDatabase> ReceiverDatabase::defaultDatabase() {
    std::lock_guard guard(defaultLock());
    // Opening under the lock makes threads that arrive together share one database instead of each
    // opening the file.
    if (!defaultSlot()) defaultSlot() = open(defaultPath(), kSchemaVersion);
    return defaultSlot();
}

void ReceiverDatabase::setDefaultDatabase(std::shared_ptr<ReceiverDatabase> database) {
    std::lock_guard guard(defaultLock());
    // Whoever still holds the previous database keeps it alive; its connection closes with the
    // last pointer to it.
    defaultSlot() = std::move(database);
}

int ReceiverDatabase::schemaVersion() {
    std::lock_guard guard(lock_);
    // -1 means that the version could not be read; 0 is a real version.
    return Statement(db_, QStringLiteral("PRAGMA user_version")).scalar().value_or(-1);
}

// The caller holds lock_. All changes, the version number included, share one transaction, so a
// failure on the way leaves the file as it was. A file newer than schemaVersion keeps its number
// but still gets missing tables and columns.
bool ReceiverDatabase::migrate(int schemaVersion, QString* error) {
    const std::optional<int> version =
        Statement(db_, QStringLiteral("PRAGMA user_version")).scalar();
    const std::optional<int> tables =
        Statement(db_, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"))
            .scalar();
    if (!version || !tables) {
        *error = QString::fromUtf8(sqlite3_errmsg(db_));
        return false;
    }
    const int stored = *version;
    // A new file also reports version 0, so the absence of tables is what tells it from an old
    // file with records to migrate.
    const bool fresh = *tables == 0;
    if (stored > schemaVersion)
        KVLogWarn("database: schema version {} is newer than {}; used as it is", stored,
                  schemaVersion);
    if (stored < schemaVersion && !fresh) KVSysLog("数据结构会自动迁移");

    Transaction transaction(db_);
    if (!transaction.ok()) {
        *error = QString::fromUtf8(sqlite3_errmsg(db_));
        return false;
    }
    for (const Table table : kTables) {
        const QString name = QString::fromLatin1(tableName(table));
        if (!exec(db_,
                  QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (deviceIp TEXT PRIMARY KEY NOT "
                                 "NULL, deviceName TEXT NOT NULL DEFAULT '', timeInterval REAL)")
                      .arg(name),
                  error))
            return false;
        // A file of an older release may lack a column.
        QStringList columns;
        Statement info(db_, QStringLiteral("PRAGMA table_info(%1)").arg(name));
        // Column 1 of table_info is the column's name. Reading to the end also finishes this query
        // before the table is altered.
        while (info.step() == SQLITE_ROW)
            columns << info.text(1);
        if (!columns.contains("deviceName") &&
            !exec(db_,
                  QStringLiteral("ALTER TABLE %1 ADD COLUMN deviceName TEXT NOT NULL DEFAULT ''")
                      .arg(name),
                  error))
            return false;
        if (!columns.contains("timeInterval") &&
            !exec(db_, QStringLiteral("ALTER TABLE %1 ADD COLUMN timeInterval REAL").arg(name),
                  error))
            return false;
    }
    // Records of version 0 keep their addresses and names; their connect-by-IP times are
    // dropped (such a record then counts as the oldest).
    if (stored == 0 && schemaVersion >= 1 && !fresh &&
        !exec(db_, QStringLiteral("UPDATE ConnectByIpDeviceList SET timeInterval = NULL"), error))
        return false;
    if (stored < schemaVersion &&
        !exec(db_, QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion), error))
        return false;
    if (!transaction.commit()) {
        *error = QString::fromUtf8(sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

// The caller holds lock_ and has begun the transaction. A conflict updates the row in place, so it
// keeps its rowid and with it its position in selectAll(); replacing the row would move it to the
// end.
bool ReceiverDatabase::upsertLocked(Table table, const ReceiverRecord& record) {
    Statement upsert(db_, QStringLiteral("INSERT INTO %1 (deviceIp, deviceName, timeInterval) "
                                         "VALUES (?1, ?2, ?3) ON CONFLICT(deviceIp) DO UPDATE "
                                         "SET deviceName = excluded.deviceName, "
                                         "timeInterval = excluded.timeInterval")
                              .arg(QLatin1String(tableName(table))));
    upsert.bind(1, record.deviceIp);
    upsert.bind(2, record.deviceName);
    upsert.bind(3, record.timeInterval);
    return upsert.run();
}

bool ReceiverDatabase::insertOrUpdate(Table table, const ReceiverRecord& record) {
    std::lock_guard guard(lock_);
    Transaction transaction(db_);
    // The transaction is destroyed before the guard, so a rollback still runs under the lock.
    return transaction.ok() && upsertLocked(table, record) && transaction.commit();
}

bool ReceiverDatabase::insertOrUpdateKeepingAtMost(Table table, const ReceiverRecord& record,
                                                   int maxRecords) {
    std::lock_guard guard(lock_);
    const QString name = QLatin1String(tableName(table));
    Transaction transaction(db_);
    if (!transaction.ok()) return false;
    Statement known(db_, QStringLiteral("SELECT count(*) FROM %1 WHERE deviceIp = ?1").arg(name));
    known.bind(1, record.deviceIp);
    const std::optional<int> stored = known.scalar();
    if (!stored) return false;
    // Only a new address needs room; updating a known one leaves the count as it is.
    if (*stored == 0) {
        const std::optional<int> count =
            Statement(db_, QStringLiteral("SELECT count(*) FROM %1").arg(name)).scalar();
        if (!count) return false;
        // The 1 makes room for the new record. With maxRecords 5, a table of 5 gives 1 and loses
        // one record, a table of 7 gives 3, and one of 4 gives 0 and loses none.
        const int excess = *count - maxRecords + 1;
        if (excess > 0) {
            // A time that is not known (NULL) counts as the oldest.
            Statement oldest(db_, QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT rowid "
                                                 "FROM %1 ORDER BY timeInterval ASC LIMIT ?1)")
                                      .arg(name));
            oldest.bind(1, excess);
            if (!oldest.run()) return false;
        }
    }
    return upsertLocked(table, record) && transaction.commit();
}

bool ReceiverDatabase::deleteByIp(Table table, const QString& deviceIp) {
    std::lock_guard guard(lock_);
    Transaction transaction(db_);
    Statement remove(
        db_,
        QStringLiteral("DELETE FROM %1 WHERE deviceIp = ?1").arg(QLatin1String(tableName(table))));
    remove.bind(1, deviceIp);
    // Deleting an address that is not stored also counts as success, since the statement completes
    // without touching a row.
    return transaction.ok() && remove.run() && transaction.commit();
}

std::vector<ReceiverRecord> ReceiverDatabase::selectAll(Table table) {
    std::lock_guard guard(lock_);
    Statement select(db_, QStringLiteral("SELECT deviceIp, deviceName, timeInterval FROM %1 "
                                         "ORDER BY rowid")
                              .arg(QLatin1String(tableName(table))));
    std::vector<ReceiverRecord> records;
    // An error ends the loop just as the last row does, so the result then holds the rows read up
    // to that point.
    while (select.step() == SQLITE_ROW)
        records.push_back(readRecord(select));
    return records;
}

std::optional<ReceiverRecord> ReceiverDatabase::selectByIp(Table table, const QString& deviceIp) {
    std::lock_guard guard(lock_);
    Statement select(db_, QStringLiteral("SELECT deviceIp, deviceName, timeInterval FROM %1 "
                                         "WHERE deviceIp = ?1")
                              .arg(QLatin1String(tableName(table))));
    select.bind(1, deviceIp);
    // No result stands for an unknown address as well as for a failed query; the failure is in the
    // log.
    if (select.step() != SQLITE_ROW) return std::nullopt;
    return readRecord(select);
}

}  // namespace kavora
