#include "update/KVFileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/Logger.h"

namespace kavora {
namespace {

constexpr int kMaxPathBytes = 1024;

QString lastComponent(const QString& path) {
    return QFileInfo(path).fileName();
}

bool itemExists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isFolder(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

UpdateError fileError(int code, const QString& format, const QString& item) {
    return makeUpdateError(kFileErrorDomain, code, format.arg(item));
}

UpdateError posixError(int err, const QString& description) {
    return makeUpdateError(
        kPosixErrorDomain, err,
        description + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err)));
}

void setError(UpdateError* out, UpdateError error) {
    if (out) *out = std::move(error);
}

bool isPermissionProblem(int err) {
    return err == EACCES || err == EPERM;
}

// Copies one item below an already checked root; returns 0 or the errno of the first failure.
int copyTree(const QByteArray& from, const QByteArray& to) {
    struct stat st {};
    if (::lstat(from.constData(), &st) != 0) return errno;
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(from.constData(), target.data(), target.size() - 1);
        if (n < 0) return errno;
        target[static_cast<size_t>(n)] = '\0';
        return ::symlink(target.data(), to.constData()) == 0 ? 0 : errno;
    }
    if (S_ISDIR(st.st_mode)) {
        if (::mkdir(to.constData(), 0700) != 0) return errno;
        DIR* dir = ::opendir(from.constData());
        if (!dir) return errno;
        int result = 0;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            result = copyTree(from + '/' + entry->d_name, to + '/' + entry->d_name);
            if (result != 0) break;
        }
        ::closedir(dir);
        if (result != 0) return result;
        return ::chmod(to.constData(), st.st_mode & 0777) == 0 ? 0 : errno;
    }
    if (!S_ISREG(st.st_mode)) return ENOTSUP;  // devices, sockets and pipes have no place here
    const int in = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return errno;
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           st.st_mode & 0777);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return err;
    }
    int result = 0;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            result = errno;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                result = errno;
                break;
            }
            done += w;
        }
        if (result != 0) break;
    }
    if (result == 0 && ::fchmod(out, st.st_mode & 0777) != 0) result = errno;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (result == 0) ::futimens(out, times);
    if (::close(out) != 0 && result == 0) result = errno;
    ::close(in);
    return result;
}

// Removes an item and everything below it, a final symbolic link removed, not followed; goes on
// past failures and returns the errno of the first one (0: all gone).
int removeTree(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ::unlink(path.constData()) == 0 ? 0 : errno;
    int first = 0;
    if ((st.st_mode & 0700) != 0700) ::chmod(path.constData(), 0700);
    if (DIR* dir = ::opendir(path.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            const int err = removeTree(path + '/' + entry->d_name);
            if (first == 0) first = err;
        }
        ::closedir(dir);
    } else {
        first = errno;
    }
    if (::rmdir(path.constData()) != 0 && first == 0) first = errno;
    return first;
}

}  // namespace

bool fitsFileSystemRepresentation(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    return !path.isEmpty() && encoded.size() < kMaxPathBytes && !encoded.contains('\0') &&
           QFile::decodeName(encoded) == path;
}

std::unique_ptr<KVFileManager> KVFileManager::defaultManager() {
    return std::make_unique<KVFileManager>();
}

std::unique_ptr<KVFileManager> KVFileManager::fileManagerWithAuthorizationToolPath(
    const QString& toolPath) {
    return std::make_unique<KVFileManager>(toolPath);
}

KVFileManager::KVFileManager(QString authorizationToolPath)
    : authorizationToolPath_(std::move(authorizationToolPath)) {}

bool KVFileManager::copyItemAtURL(const QString& source, const QString& destination,
                                  UpdateError* error) {
    if (!itemExists(source)) {
        setError(error, fileError(kFileNoSuchFileError,
                                  QStringLiteral("Source file to copy (%1) does not exist."),
                                  lastComponent(source)));
        return false;
    }
    const QString parent = QFileInfo(destination).absolutePath();
    if (!isFolder(parent)) {
        setError(error, fileError(kFileNoSuchFileError,
                                  QStringLiteral("Destination parent directory to copy into (%1) "
                                                 "does not exist."),
                                  lastComponent(parent)));
        return false;
    }
    if (itemExists(destination)) {
        setError(error,
                 fileError(kFileWriteFileExistsError,
                           QStringLiteral("Destination file to copy to (%1) already exists."),
                           lastComponent(destination)));
        return false;
    }
    for (const QString& path : {source, destination}) {
        if (!fitsFileSystemRepresentation(path)) {
            setError(error,
                     fileError(kFileInvalidFileNameError,
                               QStringLiteral("URL of the file (%1) cannot be represented as "
                                              "a file path"),
                               path));
            return false;
        }
    }
    const QByteArray to = QFile::encodeName(destination);
    const int err = copyTree(QFile::encodeName(source), to);
    if (err == 0) return true;
    removeTree(to);
    if (isPermissionProblem(err))
        return authorizeAndExecuteCommand(QStringLiteral("cp"), source, destination, error);
    setError(
        error,
        posixError(err, QStringLiteral("Failed to copy file (%1)").arg(lastComponent(source))));
    return false;
}

bool KVFileManager::removeItemAtURL(const QString& path, UpdateError* error) {
    if (!itemExists(path)) {
        setError(error,
                 fileError(kFileNoSuchFileError,
                           QStringLiteral("Failed to remove file %1 because it does not exist."),
                           lastComponent(path)));
        return false;
    }
    if (!fitsFileSystemRepresentation(path)) {
        setError(error, fileError(kFileInvalidFileNameError,
                                  QStringLiteral("File to remove (%1) cannot be represented as a "
                                                 "valid file name."),
                                  lastComponent(path)));
        return false;
    }
    const int err = removeTree(QFile::encodeName(path));
    if (err == 0) return true;
    if (isPermissionProblem(err))
        return authorizeAndExecuteCommand(QStringLiteral("rm"), path, QString(), error);
    setError(error,
             posixError(err, QStringLiteral("Failed to remove %1").arg(lastComponent(path))));
    return false;
}

bool KVFileManager::releaseItemFromQuarantineAtRootURL(const QString& root, UpdateError* error) {
    if (itemExists(root)) return true;
    setError(error,
             fileError(kFileNoSuchFileError,
                       QStringLiteral("Failed to remove quarantine because %1 does not exist."),
                       lastComponent(root)));
    return false;
}

bool KVFileManager::acquireAuthorization(UpdateError* error) {
    if (authorizationToolPath_.isEmpty()) {
        setError(error,
                 makeUpdateError(kKavoraErrorDomain, kAuthorizationError,
                                 QStringLiteral("Unable to grant authorization to perform "
                                                "action because it is explicitly turned off")));
        return false;
    }
    if (!fitsFileSystemRepresentation(authorizationToolPath_)) {
        setError(error, fileError(kFileInvalidFileNameError,
                                  QStringLiteral("Authorization tool (%1) cannot be represented as "
                                                 "a valid file name."),
                                  lastComponent(authorizationToolPath_)));
        return false;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("pkexec")).isEmpty()) {
        setError(error, makeUpdateError(kKavoraErrorDomain, kAuthorizationError,
                                        QStringLiteral("Failed creating authorization reference "
                                                       "with status code %1.")
                                            .arg(ENOENT)));
        return false;
    }
    return true;
}

// The tool runs under pkexec, which asks for an administrator's password itself. It gets the
// command word and one or two paths as its arguments, writes its process id (4 bytes) first and
// exits with 0 on success.
bool KVFileManager::authorizeAndExecuteCommand(const QString& command, const QString& source,
                                               const QString& destination, UpdateError* error) {
    if (!acquireAuthorization(error)) return false;
    QStringList arguments{authorizationToolPath_, command, source};
    if (!destination.isEmpty()) arguments << destination;
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral("pkexec"), arguments);
    if (!tool.waitForStarted()) {
        setError(error, makeUpdateError(kKavoraErrorDomain, kAuthorizationError,
                                        QStringLiteral("Failed to run authorization tool %1 (error "
                                                       "code %2).")
                                            .arg(authorizationToolPath_)
                                            .arg(static_cast<int>(tool.error()))));
        return false;
    }
    tool.closeWriteChannel();
    tool.waitForFinished(-1);
    const QByteArray output = tool.readAllStandardOutput();
    const int exitCode = tool.exitCode();
    const bool normal = tool.exitStatus() == QProcess::NormalExit;
    if (normal && exitCode == 126) {  // pkexec: the user dismissed the password question
        setError(error, makeUpdateError(kKavoraErrorDomain, kAuthorizationCancelledError,
                                        QStringLiteral("Authorization access was cancelled by the "
                                                       "user.")));
        return false;
    }
    if (normal && exitCode == 127) {  // pkexec: not authorized
        setError(error, makeUpdateError(kKavoraErrorDomain, kAuthorizationError,
                                        QStringLiteral("Failed granting authorization rights with "
                                                       "status code %1.")
                                            .arg(exitCode)));
        return false;
    }
    if (output.size() < 4) {
        setError(error, makeUpdateError(kKavoraErrorDomain, kAuthorizationError,
                                        QStringLiteral("Failed to retrieve authorized executable "
                                                       "process identifier.")));
        return false;
    }
    if (!normal || exitCode != 0) {
        setError(error, makeUpdateError(kKavoraErrorDomain, kAuthorizationError,
                                        QStringLiteral("Failed to execute authorized executable "
                                                       "with result %1 and status (%2, %3, %4).")
                                            .arg(0)
                                            .arg(exitCode)
                                            .arg(normal ? 1 : 0)
                                            .arg(exitCode)));
        return false;
    }
    KVLogInfo("authorized {} of {} done", command, lastComponent(source));
    return true;
}

}  // namespace kavora
