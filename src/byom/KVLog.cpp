#include "byom/KVLog.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "core/SystemInfo.h"

namespace kavora {

namespace {

// Makes folder and every missing folder above it, each with mode 0700.
bool makeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    const std::size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash)))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

long threadId() {
    return static_cast<long>(::syscall(SYS_gettid));
}

}  // namespace

KVLog::KVLog(const std::string& folder)
    : pid(static_cast<int>(::getpid())),
      logPath_(folder + "/byom.log"),
      backupPath_(folder + "/byom.log.1") {
    // Earlier runs' lines stay: the file is opened for appending.
    if (makeFolders(folder)) file_ = std::fopen(logPath_.c_str(), "a+");
}

KVLog::~KVLog() {
    if (file_) std::fclose(file_);
}

bool KVLog::hasFile() const {
    std::lock_guard guard(lock_);
    return file_ != nullptr;
}

void KVLog::setLineObserver(std::function<void(const std::string&)> observer) {
    std::lock_guard guard(lock_);
    observer_ = std::move(observer);
}

#define KVLOG_LEVEL_METHOD(name, threshold)                                             \
    void KVLog::name(const char* file, int line, const char* function, const char* tag, \
                     const char* format, ...) {                                         \
        if (level > (threshold)) return;                                                \
        va_list arguments;                                                              \
        va_start(arguments, format);                                                    \
        writeLine(file, line, function, tag, format, arguments);                        \
        va_end(arguments);                                                              \
    }
KVLOG_LEVEL_METHOD(verbose, 1)
KVLOG_LEVEL_METHOD(debug, 2)
KVLOG_LEVEL_METHOD(info, 4)
KVLOG_LEVEL_METHOD(warn, 8)
KVLOG_LEVEL_METHOD(error, 15)
#undef KVLOG_LEVEL_METHOD

void KVLog::writeLine(const char* file, int line, const char* function, const char* tag,
                      const char* format, va_list arguments) {
    std::lock_guard guard(lock_);

    timeval now{};
    ::gettimeofday(&now, nullptr);
    std::tm local{};
    const std::time_t seconds = now.tv_sec;
    ::localtime_r(&seconds, &local);
    char stamp[256];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(now.tv_usec / 1000));

    // One byte is kept for the newline: a message that does not fit is cut before it.
    char text[kMaxLineBytes];
    constexpr std::size_t room = sizeof text - 1;
    std::size_t used = 0;
    auto append = [&](int written) {
        if (written > 0) used = std::min(room, used + static_cast<std::size_t>(written));
    };
    append(std::snprintf(text, room + 1, "[%s][%d][%ld]", stamp, pid, threadId()));
    if (showFile && used < room) append(std::snprintf(text + used, room + 1 - used, "[%s]", file));
    if (showLine && used < room) append(std::snprintf(text + used, room + 1 - used, "[%d]", line));
    if (showFunction && used < room)
        append(std::snprintf(text + used, room + 1 - used, "[%s]", function));
    if (tag && used < room) append(std::snprintf(text + used, room + 1 - used, "[%s]", tag));
    if (used < room) append(std::vsnprintf(text + used, room + 1 - used, format, arguments));
    text[used++] = '\n';

    if (writeToFile && file_) {
        std::fwrite(text, 1, used, file_);
        std::fflush(file_);
        if (std::ftell(file_) >= kRotateBytes) {
            std::fclose(file_);
            std::rename(logPath_.c_str(), backupPath_.c_str());
            file_ = std::fopen(logPath_.c_str(), "w");
        }
    }
    std::fwrite(text, 1, used, stdout);
    std::fflush(stdout);
    if (observer_) observer_(std::string(text, used));
}

KVLog& byomLog() {
    static KVLog log(KavoraGlobal::appCachePath().toStdString());
    return log;
}

}  // namespace kavora
