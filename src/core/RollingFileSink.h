#pragma once
// A log sink that starts a new file every rollSeconds, and once a file holds maxFileBytes, and
// keeps at most maxFiles files. Files are named "<bundle id> <yyyy-MM-dd--HH-mm-ss-zzz>.log", so
// names sort by age. The folder and the files are private to the user (0700, 0600), whatever
// the umask. A write that fails (a full disk) is told once on standard error and the system
// log, and again only after writing worked once more.
#include <spdlog/sinks/base_sink.h>

#include <QDateTime>
#include <QString>
#include <cstdio>
#include <functional>
#include <mutex>

namespace kavora::log {

class RollingFileSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    RollingFileSink(QString folder, qint64 rollSeconds, int maxFiles,
                    std::function<QDateTime()> clock, qint64 maxFileBytes = 10 << 20);
    ~RollingFileSink() override;

    static QString filePrefix();  // "<bundle id> "
    QString currentFile() const { return currentPath_; }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    void openNewFile(const QDateTime& now);
    void pruneOldFiles();
    void reportFailure(const char* what);
    qint64 fileSize() const;

    QString folder_;
    qint64 rollSeconds_;
    int maxFiles_;
    std::function<QDateTime()> clock_;
    qint64 maxFileBytes_;
    std::FILE* file_ = nullptr;
    qint64 fileBytes_ = 0;
    bool failing_ = false;
    bool lastWriteOk_ = true;
    qint64 sizeAtFailure_ = 0;
    QString currentPath_;
    QDateTime openedAt_;
};

}  // namespace kavora::log
