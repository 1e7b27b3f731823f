#pragma once
// The receiver-record queries of KavoraGlobal, on the default database (ReceiverDatabase).
// Any thread; the device-list screen runs its writes on the database queue.
#include <QString>
#include <optional>
#include <vector>

#include "core/ReceiverRecords.h"

namespace kavora::KavoraGlobal {

// At most this many connect-by-IP records are kept.
inline constexpr int kMaxConnectByIpRecords = 5;

// Adds the record, or overwrites name and time of the record with the same address.
void db_insertOrUpdate(const HistoryDeviceList& record);
std::vector<HistoryDeviceList> db_selectAll();
// None for an empty address (without a query) and for an address that is not stored.
std::optional<HistoryDeviceList> db_selectByIp(const QString& deviceIp);

void db_insertOrUpdate_connectByIp(const ConnectByIpDeviceList& record);
void db_deleteByIp_connectByIp(const QString& deviceIp);
std::vector<ConnectByIpDeviceList> db_selectAll_connectByIp();
// The five-record rule in one transaction: a stored address is refreshed in place; a new one
// replaces the record used longest ago when five are stored. Two writes can never leave six.
void db_insertOrUpdate_connectByIp_keepingFive(const ConnectByIpDeviceList& record);

}  // namespace kavora::KavoraGlobal
