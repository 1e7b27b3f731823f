/*
 * Runs the log collection as one chain: show the window, clear old archives, fetch, store, close
 * the window, build the archive. The hooks replace the clock, the fetch and the archive step. A
 * missing or short body skips only the storing, so the window closes and the archive step runs in
 * every case.
 */
#include "fileshare/ReceiverLogCollection.h"

#include <QDir>
#include <QSaveFile>

#include "core/LogArchive.h"
#include "core/Logger.h"
#include "fileshare/GetingLogsWindowController.h"
#include "widgets/CircularProgressIndicator.h"

namespace kavora {
namespace {

constexpr qsizetype kSmallestServerLog = 513;

// QSaveFile replaces the target only on commit, so a failed or short write leaves no partial
// archive under the final name.
bool writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace

QString serverLogName(const QDateTime& localTime) {
    return QStringLiteral("serverlog-%1.zip")
        .arg(localTime.toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss")));
}

void logMenuItemAction(const QString& logFolder, const ReceiverLogCollectionHooks& hooks) {
    GetingLogsWindowController* window = GetingLogsWindowController::sharedGetingLogsWindow();
    window->showWindow();
    window->setFloatingLevel();
    window->getingLogs_tipsCircularIndicator()->startAnimation();

    const QDateTime now = hooks.now ? hooks.now() : QDateTime::currentDateTime();
    const QString serverLogPath = QDir(logFolder).filePath(serverLogName(now));
    // Must come before the fetch, or it would remove the archive just stored.
    KavoraGlobal::deleteZipFilesInLogDirectory(logFolder, true);

    auto makeArchive = hooks.createZipLog ? hooks.createZipLog : [](const QString& folder) {
        KavoraGlobal::createZipLog(folder);
    };
    // Captures by value, since the fetch may call back after this function has returned.
    auto fetched = [window, serverLogPath, logFolder,
                    makeArchive](const std::optional<QByteArray>& body) {
        if (body && body->size() >= kSmallestServerLog) {
            if (writeAtomically(serverLogPath, *body)) {
                KVLogInfo("--生成 Server log 成功--");
            } else {
                KVLogInfo("xx 生成 Server log 失败 xx");
            }
        }
        window->close();
        // Comes after the write so that the folder already holds the fetched log.
        makeArchive(logFolder);
    };
    if (hooks.getServerLog) {
        hooks.getServerLog(fetched);
    } else {
        HttpPort::getServerLog(fetched);
    }
}

}  // namespace kavora
