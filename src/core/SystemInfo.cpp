/*
 * Finds the cache path and names the machine and its CPU maker from files that Linux exposes as
 * text. The files are read through the host environment, and an unreadable one counts as empty, so
 * each lookup ends in a fixed fallback text instead of an error.
 */
#include "core/SystemInfo.h"

#include <QDir>
#include <QList>
#include <QStandardPaths>

#include "core/Logger.h"
#include "platform/BundleInfo.h"
#include "platform/HostEnvironment.h"

namespace kavora::KavoraGlobal {
namespace {

// A firmware text without its trailing zero bytes and blanks.
QString firmwareText(const QString& path) {
    QByteArray bytes = hostEnvironment()->readFile(path).value_or(QByteArray());
    // Device-tree strings end in a zero byte, which trimmed() would not remove, so the cut comes
    // first.
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0) bytes.truncate(zero);
    return QString::fromUtf8(bytes).trimmed();
}

}  // namespace

QString appCachePath() {
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString path = caches.isEmpty()
                             ? QDir::tempPath()
                             : QDir(caches).filePath(QString::fromLatin1(kBundleIdentifier));
    KVSysLog("cachePath:{}", path);
    return path;
}

QString machineModel() {
    for (const char* path : {"/sys/class/dmi/id/product_name", "/proc/device-tree/model"}) {
        const QString model = firmwareText(QString::fromLatin1(path));
        if (!model.isEmpty()) return model;
    }
    return QStringLiteral("Just an Apple Computer");
}

QString readMacCpuChipBrand() {
    const QByteArray cpuInfo =
        hostEnvironment()->readFile(QStringLiteral("/proc/cpuinfo")).value_or(QByteArray());
    // "key<tabs>: value" lines, one block per processor; the first processor decides.
    for (const QByteArray& line : cpuInfo.split('\n')) {
        // For "vendor_id : GenuineIntel" the key is "vendor_id" and the value "GenuineIntel"; the
        // blank lines between processor blocks have no colon and are skipped.
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        const QByteArray key = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (key == "vendor_id")
            return value == "GenuineIntel" ? QStringLiteral("Intel") : QStringLiteral("unknow");
        if (key == "CPU implementer") {
            bool ok = false;
            // Base 0 lets the prefix choose the base, so "0x61" is read as hexadecimal; text that
            // is no number leaves ok false.
            const bool apple = value.toUInt(&ok, 0) == 0x61 && ok;
            return apple ? QStringLiteral("Apple") : QStringLiteral("unknow");
        }
    }
    return QStringLiteral("unknow");
}

}  // namespace kavora::KavoraGlobal
