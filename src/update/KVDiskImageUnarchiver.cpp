#include "update/KVDiskImageUnarchiver.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThreadPool>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/Logger.h"
#include "update/KVFileManager.h"

namespace kavora {
namespace {

constexpr int kToolTimeoutMs = 120000;
constexpr int kDetachTimeoutMs = 10000;

bool reachable(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The names at the top of a folder, sorted so that the order does not depend on the file system.
std::optional<QStringList> listFolder(const QString& folder, UpdateError* error) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        const int err = errno;
        *error = makeUpdateError(kPosixErrorDomain, err,
                                 QStringLiteral("Failed to list %1: %2")
                                     .arg(folder, QString::fromLocal8Bit(std::strerror(err))));
        return std::nullopt;
    }
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names << QFile::decodeName(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

bool KVDiskImageUnarchiver::canUnarchivePath(const QString& path) {
    return QFileInfo(path).suffix() == QStringLiteral("dmg");
}

KVDiskImageUnarchiver::KVDiskImageUnarchiver(QString archivePath,
                                             std::optional<QString> decryptionPassword,
                                             DiskImageTools tools)
    : archivePath_(std::move(archivePath)),
      decryptionPassword_(std::move(decryptionPassword)),
      tools_(std::move(tools)) {}

QString KVDiskImageUnarchiver::description() const {
    return QStringLiteral("KVDiskImageUnarchiver <%1>").arg(archivePath_);
}

void KVDiskImageUnarchiver::unarchiveWithCompletionBlock(
    UnarchiverNotifier::CompletionBlock completionBlock,
    UnarchiverNotifier::ProgressBlock progressBlock) {
    QThreadPool::globalInstance()->start([self = shared_from_this(),
                                          completionBlock = std::move(completionBlock),
                                          progressBlock = std::move(progressBlock)] {
        const UnarchiverNotifier notifier(completionBlock, progressBlock);
        self->extractDMGWithNotifier(notifier);
    });
}

QString KVDiskImageUnarchiver::newMountPoint() const {
    QString point;
    do {
        point = tools_.mountParent + QLatin1Char('/') +
                QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    } while (reachable(point));
    return point;
}

void KVDiskImageUnarchiver::extractDMGWithNotifier(const UnarchiverNotifier& notifier) const {
    if (decryptionPassword_) {
        KVSysLog("zobu,update images carry no encryption: {} refused", archivePath_);
        notifier.notifyFailureWithError(std::nullopt);
        return;
    }
    if (!QDir().mkpath(tools_.mountParent) ||
        ::chmod(QFile::encodeName(tools_.mountParent).constData(), 0700) != 0) {
        KVSysLog("zobu,cannot make the mount folder {}", tools_.mountParent);
        notifier.notifyFailureWithError(std::nullopt);
        return;
    }
    const bool mounting = tools_.mountsWithFuse();
    const QString mountPoint = newMountPoint();
    const QByteArray encodedPoint = QFile::encodeName(mountPoint);
    KVFileManager files;
    // What stands for the mount point goes when the work ends, mounted or not.
    const auto dropMountPoint = [&] {
        if (mounting) {
            ::rmdir(encodedPoint.constData());
        } else if (reachable(mountPoint)) {
            UpdateError ignored;
            files.removeItemAtURL(mountPoint, &ignored);
        }
    };
    if (mounting && ::mkdir(encodedPoint.constData(), 0700) != 0) {
        KVSysLog("zobu,cannot make the mount point {}", mountPoint);
        notifier.notifyFailureWithError(std::nullopt);
        return;
    }

    QProcess tool;
    tool.setWorkingDirectory(QStringLiteral("/"));
    // squashfuse leaves a daemon behind that would hold a pipe open: the output is discarded.
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (mounting)
        tool.start(tools_.mountProgram, {archivePath_, mountPoint});
    else
        tool.start(tools_.extractProgram,
                   {QStringLiteral("-no-progress"), QStringLiteral("-no-xattrs"),
                    QStringLiteral("-d"), mountPoint, archivePath_});
    if (!tool.waitForStarted()) {
        KVSysLog("zobu,cannot start {}", tool.program());
        dropMountPoint();
        notifier.notifyFailureWithError(std::nullopt);
        return;
    }
    notifier.notifyProgress(0.125);
    if (!tool.waitForFinished(kToolTimeoutMs)) {
        tool.kill();
        tool.waitForFinished();
    }
    notifier.notifyProgress(0.5);
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        KVSysLog("zobu,{} failed with {} on {}", tool.program(), tool.exitCode(), archivePath_);
        dropMountPoint();
        notifier.notifyFailureWithError(std::nullopt);
        return;
    }

    UpdateError error;
    bool failed = false;
    if (const auto names = listFolder(mountPoint, &error)) {
        const QString targetFolder = QFileInfo(archivePath_).absolutePath();
        const auto n = static_cast<double>(names->size());
        int k = 0;
        for (const QString& name : *names) {
            const QString source = mountPoint + QLatin1Char('/') + name;
            if (::access(QFile::encodeName(source).constData(), R_OK) != 0) continue;
            ++k;
            notifier.notifyProgress(0.5 + k / (2 * n));
            if (!files.copyItemAtURL(source, targetFolder + QLatin1Char('/') + name, &error)) {
                failed = true;
                break;
            }
        }
    } else {
        failed = true;
    }
    if (failed) {
        KVSysLog("zobu,unpacking {} failed: {}", archivePath_, error.text());
        notifier.notifyFailureWithError(error);
    } else {
        notifier.notifySuccess();
    }

    if (mounting) {
        QProcess detach;
        detach.setProcessChannelMode(QProcess::MergedChannels);
        detach.start(tools_.detachProgram,
                     {QStringLiteral("-u"), QStringLiteral("-z"), mountPoint});
        if (detach.waitForStarted()) detach.waitForFinished(kDetachTimeoutMs);
    }
    dropMountPoint();
}

}  // namespace kavora
