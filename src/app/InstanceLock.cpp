/*
 * Takes a non-blocking exclusive flock and keeps its descriptor open for the object's life,
 * because closing it gives the lock up. After a refusal the descriptor stays open, so a later call
 * only retries the flock.
 */
#include "app/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>

#include "core/Logger.h"
#include "platform/BundleInfo.h"

namespace kavora {

QString InstanceLock::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/') +
           QString::fromLatin1(kBundleIdentifier) + QStringLiteral(".lock");
}

InstanceLock::InstanceLock(QString path) : path_(std::move(path)) {}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool InstanceLock::tryAcquire() {
    if (held_) return true;
    if (fd_ < 0) {
        QDir().mkpath(QFileInfo(path_).absolutePath());
        // O_CLOEXEC keeps a program started from here from inheriting the descriptor; an inherited
        // copy would hold the flock after this process ends.
        fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            KVLogError("cannot open the instance lock {}: {}; starting anyway", path_,
                       std::strerror(errno));
            return true;
        }
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return true;
    }
    // EWOULDBLOCK alone means the lock is taken elsewhere. Other errors return true but leave
    // held_ false, so a later call tries again.
    if (errno != EWOULDBLOCK) {
        KVLogError("cannot lock {}: {}; starting anyway", path_, std::strerror(errno));
        return true;
    }
    return false;
}

}  // namespace kavora
