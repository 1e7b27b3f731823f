/*
 * Builds the zip of a log folder and clears old ones away. createZipLog names the archive after
 * the current time, shows the folder on the calling thread, hands zipFolderAtPath to the global
 * thread pool and returns; the outcome comes back through MainQueue, where the hooks for it run.
 * zipFolderAtPath walks the tree and gives addFile one file at a time. logArchiveName and
 * deleteZipFilesInLogDirectory share logArchivePrefix, so the cleanup recognises what createZipLog
 * left behind.
 */
#include "core/LogArchive.h"

#include <zip.h>

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QUrl>

#include "core/Logger.h"
#include "platform/BundleInfo.h"
#include "platform/MainQueue.h"

namespace kavora::KavoraGlobal {

QString logArchivePrefix() {
    QString prefix = QString::fromUtf8(kBundleName) + QStringLiteral("MacClientLog");
    prefix.remove(' ');
    return prefix;
}

QString logArchiveName(const QDateTime& localTime) {
    return QStringLiteral("%1-%2.zip")
        .arg(logArchivePrefix(), localTime.toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss")));
}

void deleteZipFilesInLogDirectory(const QString& folder, bool isDeleteServerLog) {
    QDir dir(folder);
    if (!dir.exists() || !dir.isReadable()) {
        KVSysLog("Error reading directory: {}", QStringLiteral("cannot read ") + folder);
        return;
    }
    const QString prefix = logArchivePrefix();
    // AllEntries brings in directories too; QFile::remove cannot delete one, so a directory named
    // like an archive stays and ends in the failure line.
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : names) {
        // The prefix may stand anywhere in the name, so a renamed "old-<prefix>-1.zip" goes as
        // well.
        const bool named = name.contains(prefix) ||
                           (isDeleteServerLog && name.contains(QStringLiteral("serverlog")));
        if (!named || !name.endsWith(QStringLiteral(".zip"))) continue;
        const QString path = dir.filePath(name);
        if (QFile::remove(path)) {
            KVSysLog("Deleted: {}", name);
        } else {
            KVSysLog("Failed to delete {}: {}", name, QStringLiteral("could not remove the entry"));
        }
    }
}

namespace {

// Streams one file into the open archive. False means that it could not be opened, read or written
// in full; after a failed chunk the entry is still closed, which leaves the archive ready for the
// next file.
bool addFile(zipFile zip, const QString& path, const QString& relative) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    zip_fileinfo info{};
    const QDateTime modified = QFileInfo(path).lastModified();
    info.tmz_date.tm_sec = static_cast<uInt>(modified.time().second());
    info.tmz_date.tm_min = static_cast<uInt>(modified.time().minute());
    info.tmz_date.tm_hour = static_cast<uInt>(modified.time().hour());
    info.tmz_date.tm_mday = static_cast<uInt>(modified.date().day());
    // zip_fileinfo counts months from 0, QDate from 1: March is 3 here and goes in as 2.
    info.tmz_date.tm_mon = static_cast<uInt>(modified.date().month() - 1);
    info.tmz_date.tm_year = static_cast<uInt>(modified.date().year());
    const QByteArray name = relative.toUtf8();
    // The last argument turns on Zip64 for this entry. 0xffffffff itself is the format's marker
    // for "size is elsewhere", so a file of exactly that size needs it already.
    if (zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION,
                              file.size() >= 0xffffffffLL ? 1 : 0) != ZIP_OK)
        return false;
    bool ok = true;
    // Reading 65536 bytes at a time keeps memory use flat however large a log is.
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(1 << 16);
        if (chunk.isEmpty() && file.error() != QFile::NoError) {
            ok = false;
            break;
        }
        if (zipWriteInFileInZip(zip, chunk.constData(), static_cast<unsigned>(chunk.size())) !=
            ZIP_OK) {
            ok = false;
            break;
        }
    }
    return zipCloseFileInZip(zip) == ZIP_OK && ok;
}

}  // namespace

bool zipFolderAtPath(const QString& folder, const QString& destination) {
    const QByteArray dest = QFile::encodeName(destination);
    zipFile zip = zipOpen64(dest.constData(), APPEND_STATUS_CREATE);
    if (!zip) {
        KVSysLog("Failed to zip the folder.");
        return false;
    }
    // Both sides of the later comparison are made absolute, so it also works when folder is
    // relative. Without it the growing archive would be read into itself.
    const QString destinationPath = QFileInfo(destination).absoluteFilePath();
    const QDir root(folder);
    // No FollowSymlinks: a link inside the log folder never pulls outside files in.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (info.isSymLink()) continue;
        if (info.absoluteFilePath() == destinationPath) continue;  // the archive being written
        // A file that fails costs a log line, not the archive: the result depends on zipClose
        // alone.
        if (!addFile(zip, path, root.relativeFilePath(path)))
            KVSysLog("zobu,zip skipped {}", root.relativeFilePath(path));
    }
    // zipClose writes the central directory, without which the file is no readable zip.
    const bool ok = zipClose(zip, nullptr) == ZIP_OK;
    KVSysLog("{}", ok ? "Folder successfully zipped!" : "Failed to zip the folder.");
    return ok;
}

void createZipLog(const QString& folder, const CreateZipLogHooks& hooks) {
    const QDateTime now = hooks.now ? hooks.now() : QDateTime::currentDateTime();
    const QString archive = QDir(folder).filePath(logArchiveName(now));
    const bool revealed = hooks.reveal ? hooks.reveal(folder)
                                       : QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    if (!revealed) KVLogWarn("the desktop could not show the log folder {}", folder);
    // Copied because the worker outlives this call, and hooks may refer to the temporary default
    // argument.
    auto done = hooks.done;
    auto showArchive = revealed ? nullptr : hooks.showArchive;
    QThreadPool::globalInstance()->start([folder, archive, done, showArchive] {
        const bool ok = zipFolderAtPath(folder, archive);
        MainQueue::async([ok, archive, done, showArchive] {
            KVSysLog("{}",
                     ok ? "Main Folder successfully zipped!" : "Main Failed to zip the folder.");
            // showArchive runs before done and needs a complete archive; done also hears of a
            // failure.
            if (ok && showArchive) showArchive(archive);
            if (done) done(ok, archive);
        });
    });
}

}  // namespace kavora::KavoraGlobal
