#pragma once
// The camera bridge's own log, apart from the application's logger: "byom.log" in the
// application's cache folder, with one older generation "byom.log.1". The bridge's control
// classes write every step of their protocols here, from the main thread and from their own
// threads; each line is also echoed to standard output.
//
// A line is "[stamp][pid][thread id][tag]message\n" (the tag's brackets only with a tag), at most
// kMaxLineBytes bytes with its newline: a longer message is cut. Every line is written, flushed
// and echoed under one lock, so lines never interleave. Once the file holds kRotateBytes or more
// after a line, it becomes "byom.log.1" (replacing an older one) and a new, empty "byom.log" is
// opened. When the folder cannot be made or the file opened, lines still reach standard output.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

namespace kavora {

class KVLog {
public:
    static constexpr std::size_t kMaxLineBytes = 4096;
    static constexpr long kRotateBytes = 0xA00000;  // 10 MiB

    // Logs into folder/byom.log; the folder is made with its parents (mode 0700) when missing.
    explicit KVLog(const std::string& folder);
    ~KVLog();
    KVLog(const KVLog&) = delete;
    KVLog& operator=(const KVLog&) = delete;

    // Each writes one line when level is at most the method's threshold (1, 2, 4, 8, 15).
    void verbose(const char* file, int line, const char* function, const char* tag,
                 const char* format, ...) __attribute__((format(printf, 6, 7)));
    void debug(const char* file, int line, const char* function, const char* tag,
               const char* format, ...) __attribute__((format(printf, 6, 7)));
    void info(const char* file, int line, const char* function, const char* tag, const char* format,
              ...) __attribute__((format(printf, 6, 7)));
    void warn(const char* file, int line, const char* function, const char* tag, const char* format,
              ...) __attribute__((format(printf, 6, 7)));
    void error(const char* file, int line, const char* function, const char* tag,
               const char* format, ...) __attribute__((format(printf, 6, 7)));

    const std::string& logPath() const { return logPath_; }
    const std::string& backupPath() const { return backupPath_; }
    bool hasFile() const;

    // Told every line as written, under the log's lock (tests); null to stop.
    void setLineObserver(std::function<void(const std::string& line)> observer);

private:
    void writeLine(const char* file, int line, const char* function, const char* tag,
                   const char* format, va_list arguments) __attribute__((format(printf, 6, 0)));

    int level = 0;
    int pid;
    bool showFile = false;
    bool showLine = false;
    bool showFunction = false;
    bool writeToFile = true;
    std::string logPath_;
    std::string backupPath_;
    std::FILE* file_ = nullptr;
    mutable std::mutex lock_;
    std::function<void(const std::string&)> observer_;
};

// The process's bridge log, in the application's cache folder; made on first use (never before
// main) and kept to the end of the process.
KVLog& byomLog();

}  // namespace kavora

// Callers name their tag ("ByomApi_60", "ByomApi_70"); file, line and function are filled in.
#define BYOM_LOG_DEBUG(tag, ...) \
    ::kavora::byomLog().debug(__FILE__, __LINE__, __func__, tag, __VA_ARGS__)
#define BYOM_LOG_WARN(tag, ...) \
    ::kavora::byomLog().warn(__FILE__, __LINE__, __func__, tag, __VA_ARGS__)
#define BYOM_LOG_ERROR(tag, ...) \
    ::kavora::byomLog().error(__FILE__, __LINE__, __func__, tag, __VA_ARGS__)
