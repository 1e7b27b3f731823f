#pragma once
// The Log item of the session screens: the receiver's log archive is fetched into the log folder,
// then the sender's own archive of that folder is made, so that one archive carries both ends'
// logs. Main thread only.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "fileshare/LMHttpManage.h"

namespace kavora {

struct ReceiverLogCollectionHooks {
    std::function<void(LogFetchCallback)> getServerLog;       // default: HttpPort::getServerLog
    std::function<void(const QString& folder)> createZipLog;  // default: the sender's archive
    std::function<QDateTime()> now;                           // default: the local time
};

// "serverlog-yyyy-MM-dd-HH-mm-ss.zip" for the given local time.
QString serverLogName(const QDateTime& localTime);

// Shows the getting-logs window, removes the folder's old archives (the receiver's included),
// fetches the receiver's log and keeps it when longer than 512 bytes, then closes the window and
// makes the sender's archive of the folder, with or without the receiver's log.
void logMenuItemAction(const QString& logFolder, const ReceiverLogCollectionHooks& hooks = {});

}  // namespace kavora
