#pragma once
// A log sink that starts a new file every rollSeconds and keeps at most maxFiles files.
// Files are named "<bundle id> <yyyy-MM-dd--HH-mm-ss-zzz>.log", so names sort by age.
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
                    std::function<QDateTime()> clock);
    ~RollingFileSink() override;

    static QString filePrefix();  // "<bundle id> "
    QString currentFile() const { return currentPath_; }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    void openNewFile(const QDateTime& now);
    void pruneOldFiles();

    QString folder_;
    qint64 rollSeconds_;
    int maxFiles_;
    std::function<QDateTime()> clock_;
    std::FILE* file_ = nullptr;
    QString currentPath_;
    QDateTime openedAt_;
};

}  // namespace kavora::log
