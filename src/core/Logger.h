#pragma once
// The application's levelled logger and the plain system-log lines.
//
// Each call tests its flag against the global level first; flag 16 (verbose) is outside the
// level and never written. Errors are written synchronously, everything else asynchronously,
// to one rolling file in the cache folder. KVSysLog lines go to syslog and to that file.
// Standard error shows warnings and errors only, every line when the terminal is verbose.
#include <fmt/format.h>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <string>

template <>
struct fmt::formatter<QString> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const QString& s, Ctx& ctx) const {
        const QByteArray utf8 = s.toUtf8();
        return fmt::formatter<std::string_view>::format(
            std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), ctx);
    }
};

template <>
struct fmt::formatter<QByteArray> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const QByteArray& s, Ctx& ctx) const {
        return fmt::formatter<std::string_view>::format(
            std::string_view(s.constData(), static_cast<size_t>(s.size())), ctx);
    }
};

namespace kavora::log {

enum Flag : int { kError = 1, kWarning = 2, kInfo = 4, kDebug = 8, kVerbose = 16 };
inline constexpr int kLogLevel = kError | kWarning | kInfo | kDebug;  // 15

struct Options {
    QString folder;                    // where the files go
    qint64 rollSeconds = 86400;        // a new file this often
    int maxFiles = 7;                  // older files are deleted
    std::function<QDateTime()> clock;  // tests inject time; default: now
};
inline Options logOptions(const QString& folder) {
    Options options;
    options.folder = folder;
    return options;
}

// Standard error shows every line (true) or warnings and errors only (false, the default).
void setTerminalVerbose(bool verbose);
bool isTerminalVerbose();

// Sets up the file logger; before it runs, messages go to standard error only.
void initLogTool(const Options& options);
// Flushes the asynchronous part and closes the files.
void shutdown();

void write(int flag, const char* file, int line, const char* function, const std::string& message);
void systemLog(const std::string& message);

// Every written message, app log (its flag) and system log (flag 0), also goes here (tests).
void setCaptureHook(std::function<void(int flag, const std::string& message)> hook);

}  // namespace kavora::log

#define KAVORA_LOG(flag, ...)                                                                     \
    do {                                                                                          \
        if ((flag) & ::kavora::log::kLogLevel)                                                    \
            ::kavora::log::write((flag), __FILE__, __LINE__, __func__, fmt::format(__VA_ARGS__)); \
    } while (0)

#define KVLogError(...) KAVORA_LOG(::kavora::log::kError, __VA_ARGS__)
#define KVLogWarn(...) KAVORA_LOG(::kavora::log::kWarning, __VA_ARGS__)
#define KVLogInfo(...) KAVORA_LOG(::kavora::log::kInfo, __VA_ARGS__)
#define KVLogDebug(...) KAVORA_LOG(::kavora::log::kDebug, __VA_ARGS__)
#define KVLogVerbose(...) KAVORA_LOG(::kavora::log::kVerbose, __VA_ARGS__)
#define KVSysLog(...) ::kavora::log::systemLog(fmt::format(__VA_ARGS__))
