/*
 * Appends formatted log messages to a file and starts a new one when the clock says so. The base
 * class calls the sink and flush methods with its mutex held, so they take no lock themselves.
 * Each new file is followed by a pruning of the folder.
 */
#include "core/RollingFileSink.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "platform/BundleInfo.h"

namespace kavora::log {

RollingFileSink::RollingFileSink(QString folder, qint64 rollSeconds, int maxFiles,
                                 std::function<QDateTime()> clock)
    : folder_(std::move(folder)),
      rollSeconds_(rollSeconds),
      maxFiles_(maxFiles),
      clock_(clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); }) {
    QDir().mkpath(folder_);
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
    // Two files opened in the same millisecond get -1, -2 and so on, so an existing log is not
    // appended to.
    for (int n = 1; QFile::exists(path); ++n)
        path = QDir(folder_).filePath(filePrefix() + stamp + '-' + QString::number(n) + ".log");
    file_ = std::fopen(QFile::encodeName(path).constData(), "a");
    currentPath_ = path;
    openedAt_ = now;
    pruneOldFiles();
}

void RollingFileSink::pruneOldFiles() {
    QDir dir(folder_);
    // Sorted by name, which puts the oldest stamp first. The file just opened is counted too.
    QStringList files = dir.entryList({filePrefix() + "*.log"}, QDir::Files, QDir::Name);
    while (files.size() > maxFiles_) {
        dir.remove(files.takeFirst());
    }
}

void RollingFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    const QDateTime now = clock_();
    // A clock set back also starts a new file; otherwise the current one would stay open far too
    // long.
    if (!file_ || openedAt_.secsTo(now) >= rollSeconds_ || now < openedAt_) openNewFile(now);
    // When opening fails this message is dropped, and the next one tries again.
    if (!file_) return;
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    std::fwrite(formatted.data(), 1, formatted.size(), file_);
}

void RollingFileSink::flush_() {
    if (file_) std::fflush(file_);
}

}  // namespace kavora::log
