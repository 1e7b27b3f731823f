/*
 * Turns the chosen receiver into a time-stamped record and hands it to the database queue. Both
 * writers take the same path: chosenRecord reads the device on the calling thread, then
 * onDatabaseQueue runs the write with its own copy of the record, so a later change of the chosen
 * receiver does not alter what is stored.
 */
#include "discovery/ReceiverHistory.h"

#include <QDateTime>
#include <functional>
#include <optional>

#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalDatabase.h"
#include "core/Logger.h"
#include "platform/SerialQueue.h"

namespace kavora::ReceiverHistory {
namespace {

// The chosen receiver as a record of the current time, or none.
std::optional<ReceiverRecord> chosenRecord() {
    const DevicePtr device = KavoraGlobal::getChoseDevice();
    if (!device) {
        KVLogWarn("no chosen receiver to record");
        return std::nullopt;
    }
    // Seconds since the epoch, with the milliseconds kept as the fraction: 1500 ms becomes 1.5.
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    return ReceiverRecord{device->mHostIp(), device->mDevicename(), now};
}

void onDatabaseQueue(std::function<void()> write) {
    if (auto queue = KavoraGlobal::getDatabaseQueue()) {
        queue->async(std::move(write));
    } else {
        write();  // before start-up made the queue (tests, tools)
    }
}

}  // namespace

void updateOrInsertDatabase_connectByIp() {
    const auto record = chosenRecord();
    if (!record) return;
    onDatabaseQueue([record = ConnectByIpDeviceList{*record}] {
        KavoraGlobal::db_insertOrUpdate_connectByIp_keepingFive(record);
    });
}

void updateOrInsertDatabase() {
    const auto record = chosenRecord();
    if (!record) return;
    onDatabaseQueue(
        [record = HistoryDeviceList{*record}] { KavoraGlobal::db_insertOrUpdate(record); });
}

}  // namespace kavora::ReceiverHistory
