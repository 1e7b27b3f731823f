#include "core/RollingFileSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/BundleInfo.h"

namespace kavora::log {

RollingFileSink::RollingFileSink(QString folder, qint64 rollSeconds, int maxFiles,
                                 std::function<QDateTime()> clock, qint64 maxFileBytes)
    : folder_(std::move(folder)),
      rollSeconds_(rollSeconds),
      maxFiles_(maxFiles),
      clock_(clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); }),
      maxFileBytes_(maxFileBytes) {
    QDir().mkpath(folder_);
    ::chmod(QFile::encodeName(folder_).constData(), 0700);
}

RollingFileSink::~RollingFileSink() {
    if (file_) std::fclose(file_);
}

QString RollingFileSink::filePrefix() {
    return QString::fromLatin1(kBundleIdentifier) + ' ';
}

void RollingFileSink::openNewFile(const QDateTime& now) {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd--HH-mm-ss-zzz"));
    QString path = QDir(folder_).filePath(filePrefix() + stamp + ".log");
    for (int n = 1; QFile::exists(path); ++n)
        path = QDir(folder_).filePath(filePrefix() + stamp + '-' + QString::number(n) + ".log");
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);  // the umask may have taken more
        file_ = ::fdopen(fd, "a");
        if (!file_) ::close(fd);
    }
    if (!file_) reportFailure("opened");
    fileBytes_ = 0;
    sizeAtFailure_ = 0;  // a failure goes on being told once, until this file grows
    currentPath_ = path;
    openedAt_ = now;
    pruneOldFiles();
}

void RollingFileSink::pruneOldFiles() {
    QDir dir(folder_);
    QStringList files = dir.entryList({filePrefix() + "*.log"}, QDir::Files, QDir::Name);
    // Oldest first: by time stamp, then by the number that tells files of one moment apart
    // (none before "-1", "-2" before "-10").
    const qsizetype stampAt = filePrefix().size();
    constexpr qsizetype kStampLength = 25;  // yyyy-MM-dd--HH-mm-ss-zzz
    const auto key = [&](const QString& name) {
        QString rest = name.mid(stampAt + kStampLength);  // "-n.log" or ".log"
        rest.chop(4);
        return std::make_pair(name.mid(stampAt, kStampLength), rest.mid(1).toInt());
    };
    std::stable_sort(files.begin(), files.end(),
                     [&](const QString& a, const QString& b) { return key(a) < key(b); });
    while (files.size() > maxFiles_) {
        dir.remove(files.takeFirst());
    }
}

void RollingFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    const QDateTime now = clock_();
    if (!file_ || openedAt_.secsTo(now) >= rollSeconds_ || now < openedAt_ ||
        (maxFileBytes_ > 0 && fileBytes_ >= maxFileBytes_))
        openNewFile(now);
    if (!file_) return;
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    const std::size_t written = std::fwrite(formatted.data(), 1, formatted.size(), file_);
    fileBytes_ += qint64(written);
    lastWriteOk_ = written == formatted.size();
    if (!lastWriteOk_) {
        reportFailure("written");
        std::clearerr(file_);
    }
}

qint64 RollingFileSink::fileSize() const {
    struct stat info {};
    return file_ && ::fstat(::fileno(file_), &info) == 0 ? qint64(info.st_size) : 0;
}

void RollingFileSink::reportFailure(const char* what) {
    const int error = errno;
    if (failing_) return;
    failing_ = true;
    sizeAtFailure_ = fileSize();
    // Not through the logger: this sink is the one that cannot write.
    const QByteArray path = QFile::encodeName(currentPath_.isEmpty() ? folder_ : currentPath_);
    std::fprintf(stderr, "the log file %s could not be %s: %s\n", path.constData(), what,
                 std::strerror(error));
    ::syslog(LOG_USER | LOG_WARNING, "the log file %s could not be %s: %s", path.constData(), what,
             std::strerror(error));
}

void RollingFileSink::flush_() {
    if (!file_) return;
    if (std::fflush(file_) != 0) {
        reportFailure("written");
        std::clearerr(file_);
    } else if (failing_ && lastWriteOk_ && fileSize() > sizeAtFailure_) {
        failing_ = false;  // the file grows again: a new failure is told again
    }
}

}  // namespace kavora::log
