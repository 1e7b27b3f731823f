#pragma once
// The application's levelled logger and the plain system-log lines.
//
// Each call tests its flag against the global level first; flag 16 (verbose) is outside the
// level and never written. Errors are written synchronously, everything else asynchronously,
// to one rolling file in the cache folder. KVSysLog lines go to syslog and to that file.
// Standard error shows warnings and errors only, every line when the terminal is verbose.
//
// Every message is one line: control characters are written as escapes (\n, \r, \t, \xNN), so
// text from a receiver cannot start a line of its own, and a message longer than
// kMaxMessageBytes is cut with its length noted. Text from a receiver goes in through
// receiverText, which cuts it much shorter (InputLimits::logTextBytes). A warning or error
// repeated word for word from the same place is written once per InputLimits::logRepeatWindowMs;
// the next one written says how many were left out.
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

inline constexpr std::size_t kMaxMessageBytes = 8192;

struct Options {
    QString folder;                    // where the files go (made private to the user)
    qint64 rollSeconds = 86400;        // a new file this often
    int maxFiles = 7;                  // older files are deleted
    std::function<QDateTime()> clock;  // tests inject time; default: now
    qint64 maxFileBytes = 10 << 20;    // a new file also once one holds this much
};
// The folder with the file size of InputLimits.
Options logOptions(const QString& folder);

// Text a receiver sent, for a log line: cut to InputLimits::logTextBytes bytes (the whole
// length noted after the cut), control characters and invalid UTF-8 escaped.
std::string receiverText(const QByteArray& text);
std::string receiverText(const QString& text);
// The escaping and cut that every message gets (exposed for tests).
std::string oneLine(const std::string& message, std::size_t maxBytes);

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
