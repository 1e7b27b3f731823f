/*
 * Forwards typed history and connect-by-IP queries to the default receiver database, choosing the
 * table for each record type. Every function fetches the database anew and holds it for the length
 * of the call. Without a database, writes do nothing and reads return an empty result, so callers
 * cannot tell that case from having no stored records.
 */
#include "core/KavoraGlobalDatabase.h"

#include "core/ReceiverDatabase.h"

namespace kavora::KavoraGlobal {
namespace {

using Table = ReceiverDatabase::Table;

template <typename Record>
std::vector<Record> selectAll(Table table) {
    // Rows come back as plain ReceiverRecord values and are wrapped one by one in the requested
    // type, in the order the database gives them. Record must therefore be constructible from a
    // braced ReceiverRecord.
    std::vector<Record> out;
    if (auto database = ReceiverDatabase::defaultDatabase()) {
        for (const ReceiverRecord& record : database->selectAll(table))
            out.push_back({record});
    }
    return out;
}

}  // namespace

void db_insertOrUpdate(const HistoryDeviceList& record) {
    if (auto database = ReceiverDatabase::defaultDatabase())
        database->insertOrUpdate(Table::HistoryDeviceList, record);
}

std::vector<HistoryDeviceList> db_selectAll() {
    return selectAll<HistoryDeviceList>(Table::HistoryDeviceList);
}

std::optional<HistoryDeviceList> db_selectByIp(const QString& deviceIp) {
    if (deviceIp.isEmpty()) return std::nullopt;
    auto database = ReceiverDatabase::defaultDatabase();
    if (!database) return std::nullopt;
    const std::optional<ReceiverRecord> record =
        database->selectByIp(Table::HistoryDeviceList, deviceIp);
    if (!record) return std::nullopt;
    return HistoryDeviceList{*record};
}

void db_insertOrUpdate_connectByIp(const ConnectByIpDeviceList& record) {
    // Passes no limit on the number of records; db_insertOrUpdate_connectByIp_keepingFive is the
    // write that does.
    if (auto database = ReceiverDatabase::defaultDatabase())
        database->insertOrUpdate(Table::ConnectByIpDeviceList, record);
}

void db_deleteByIp_connectByIp(const QString& deviceIp) {
    if (auto database = ReceiverDatabase::defaultDatabase())
        database->deleteByIp(Table::ConnectByIpDeviceList, deviceIp);
}

std::vector<ConnectByIpDeviceList> db_selectAll_connectByIp() {
    return selectAll<ConnectByIpDeviceList>(Table::ConnectByIpDeviceList);
}

void db_insertOrUpdate_connectByIp_keepingFive(const ConnectByIpDeviceList& record) {
    if (auto database = ReceiverDatabase::defaultDatabase())
        database->insertOrUpdateKeepingAtMost(Table::ConnectByIpDeviceList, record,
                                              kMaxConnectByIpRecords);
}

}  // namespace kavora::KavoraGlobal
