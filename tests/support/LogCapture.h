#pragma once
// Collects every line the logger writes (app log and system log) while it exists; readable
// from any thread.
#include <QString>
#include <QStringList>
#include <mutex>

#include "core/Logger.h"

namespace kavora::test {

class LogCapture {
public:
    LogCapture() {
        log::setCaptureHook([this](int, const std::string& message) {
            std::lock_guard g(lock_);
            lines_ << QString::fromStdString(message);
        });
    }
    ~LogCapture() { log::setCaptureHook(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const {
        std::lock_guard g(lock_);
        return lines_;
    }
    int count() const { return static_cast<int>(lines().size()); }
    bool anyContains(const QString& text) const {
        for (const QString& line : lines())
            if (line.contains(text)) return true;
        return false;
    }

private:
    mutable std::mutex lock_;
    QStringList lines_;
};

}  // namespace kavora::test
