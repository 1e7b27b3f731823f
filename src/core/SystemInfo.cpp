#include "core/SystemInfo.h"

#include <QDir>
#include <QStandardPaths>

#include "core/Logger.h"
#include "platform/BundleInfo.h"

namespace kavora::KavoraGlobal {

QString appCachePath() {
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString path = caches.isEmpty()
                             ? QDir::tempPath()
                             : QDir(caches).filePath(QString::fromLatin1(kBundleIdentifier));
    KVSysLog("cachePath:{}", path);
    return path;
}

}  // namespace kavora::KavoraGlobal
