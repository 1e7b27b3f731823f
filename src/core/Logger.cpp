/*
 * Turns log calls into single, bounded lines and routes them to the file, standard error and
 * syslog. write() escapes and cuts the text, holds back repeated warnings and errors through
 * RepeatFilter, then gives errors to the synchronous logger and the rest to the queue of one
 * writer thread. systemLog() has no repeat filter. The loggers live in one State: initLogTool puts
 * the file loggers in, shutdown takes them out, and before and after that lines fall back to
 * standard error. Its lock covers the pointers, not the writing of a line.
 */
#include "core/Logger.h"

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/sinks/syslog_sink.h>
#include <spdlog/spdlog.h>
#include <syslog.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "core/InputLimits.h"
#include "core/RollingFileSink.h"

namespace kavora::log {
namespace {

// syncLogger, asyncLogger and pool are empty before initLogTool and after shutdown; systemLogger
// is made at its first use and stays. The pool has to be held here, because an spdlog async_logger
// keeps only a weak reference to it.
struct State {
    std::mutex lock;
    std::shared_ptr<spdlog::logger> syncLogger;    // errors
    std::shared_ptr<spdlog::logger> asyncLogger;   // everything else
    std::shared_ptr<spdlog::logger> systemLogger;  // the system log alone
    std::shared_ptr<spdlog::details::thread_pool> pool;
    std::shared_ptr<std::function<void(int, const std::string&)>> hook;
};

// Built on first use, so a line logged during static initialisation finds it ready.
State& state() {
    static State s;
    return s;
}

spdlog::level::level_enum levelOf(int flag) {
    switch (flag) {
        case kError:
            return spdlog::level::err;
        case kWarning:
            return spdlog::level::warn;
        case kInfo:
            return spdlog::level::info;
        default:
            return spdlog::level::debug;
    }
}

std::atomic<bool> verboseTerminal{false};

// Standard error, shared by every logger: warnings and errors, or everything when verbose.
std::shared_ptr<spdlog::sinks::stderr_sink_mt> stderrSink() {
    static auto sink = [] {
        auto s = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        s->set_level(verboseTerminal ? spdlog::level::trace : spdlog::level::warn);
        return s;
    }();
    return sink;
}

// Before the file logger exists, standard error alone.
std::shared_ptr<spdlog::logger> stderrLogger() {
    static auto logger = [] {
        auto l = std::make_shared<spdlog::logger>("kavora-stderr", stderrSink());
        // Leaves the choice to the sink's level; a logger's default level, info, would hide debug
        // lines even when verbose.
        l->set_level(spdlog::level::trace);
        return l;
    }();
    return logger;
}

// Hands out a shared copy, so the hook runs outside the lock and may itself call setCaptureHook,
// and a hook replaced meanwhile lives until its call ends.
std::shared_ptr<std::function<void(int, const std::string&)>> currentHook() {
    std::lock_guard guard(state().lock);
    return state().hook;
}

// Appends byte c as it may stand in a line.
void appendEscaped(std::string& out, unsigned char c) {
    static const char kHex[] = "0123456789abcdef";
    switch (c) {
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            break;
    }
    // The escape byte 0x1b becomes the four characters \x1b. Bytes from 0x80 up pass unchanged,
    // which keeps UTF-8 text readable.
    if (c < 0x20 || c == 0x7f) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
        return;
    }
    out += char(c);
}

// Cuts an escaped text at no more than maxBytes without splitting a UTF-8 sequence.
void cutAt(std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return;
    std::size_t end = maxBytes;
    // Steps back over continuation bytes: "abc" plus a two-byte character, cut at 4, has a
    // continuation byte at index 4, so the end moves to 3 and "abc" remains.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
        --end;
    text.resize(end);
}

// The escaped text, at most maxBytes of it, and with its whole length noted when that is not
// all of it.
std::string escapedHead(const char* bytes, std::size_t size, std::size_t maxBytes,
                        std::size_t wholeSize) {
    std::string out;
    out.reserve(std::min(size, maxBytes) + 32);
    std::size_t taken = 0;
    // One byte can grow to four characters, so out may pass maxBytes by up to three; the cut below
    // takes that back.
    while (taken < size && out.size() < maxBytes)
        appendEscaped(out, static_cast<unsigned char>(bytes[taken++]));
    if (out.size() > maxBytes) cutAt(out, maxBytes);
    // A character that the cut would split goes whole (other bytes pass one for one).
    while (taken > 0 && taken < size && (static_cast<unsigned char>(bytes[taken]) & 0xc0) == 0x80 &&
           !out.empty()) {
        // With "aé" (3 bytes) and maxBytes 2, "a" and the first byte of "é" are taken; the next
        // byte is a continuation, so that first byte is given back and the result is "a... (3
        // bytes)".
        out.pop_back();
        --taken;
    }
    // The note comes on top of maxBytes, so callers can get a slightly longer text.
    if (taken < wholeSize) out += fmt::format("... ({} bytes)", wholeSize);
    return out;
}

// Identical warnings and errors from one place: written once per window.
class RepeatFilter {
public:
    // Whether to write; suppressed: how many were left out since the last one written.
    bool pass(const char* file, int line, const std::string& message, std::size_t* suppressed) {
        const std::int64_t window = InputLimits::current().logRepeatWindowMs;
        // A steady clock, so setting the system time neither stretches nor ends a window.
        const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
        // The place is part of the key: the same text from two lines of code is counted
        // separately.
        std::string key = fmt::format("{}:{}|", file ? file : "", line);
        key += message;
        std::lock_guard guard(lock_);
        // Bounds the memory when texts keep changing. Forgetting everything costs the pending
        // counts and may let a repeat through early.
        if (entries_.size() > kMaxEntries) entries_.clear();
        auto [it, fresh] = entries_.try_emplace(std::move(key), Entry{now, 0});
        if (fresh) {
            *suppressed = 0;
            return true;
        }
        // The window runs from the last line written, and repeats do not extend it. With 1000 ms,
        // a line written at 0 suppresses those at 300 and 900; the one at 1200 is written and
        // reports 2. A window of 0 suppresses nothing.
        if (now - it->second.writtenAt < window) {
            ++it->second.suppressed;
            return false;
        }
        *suppressed = it->second.suppressed;
        it->second = Entry{now, 0};
        return true;
    }

private:
    static constexpr std::size_t kMaxEntries = 1024;
    struct Entry {
        std::int64_t writtenAt;
        std::size_t suppressed;
    };
    std::mutex lock_;
    std::unordered_map<std::string, Entry> entries_;
};

RepeatFilter& repeatFilter() {
    static RepeatFilter filter;
    return filter;
}

}  // namespace

void setTerminalVerbose(bool verbose) {
    verboseTerminal = verbose;
    // Reaches loggers already in use, since they share this sink; what the file receives does not
    // change.
    stderrSink()->set_level(verbose ? spdlog::level::trace : spdlog::level::warn);
}

bool isTerminalVerbose() {
    return verboseTerminal;
}

Options logOptions(const QString& folder) {
    Options options;
    options.folder = folder;
    options.maxFileBytes = InputLimits::current().logFileBytes;
    return options;
}

std::string oneLine(const std::string& message, std::size_t maxBytes) {
    // A line end at the very end is the line's own: the log adds it anyway.
    std::size_t size = message.size();
    while (size > 0 && (message[size - 1] == '\n' || message[size - 1] == '\r'))
        --size;
    return escapedHead(message.data(), size, maxBytes, size);
}

std::string receiverText(const QByteArray& text) {
    // At least 1, since a negative limit would turn into a huge unsigned size.
    const std::size_t limit =
        std::size_t(std::max<std::int64_t>(InputLimits::current().logTextBytes, 1));
    const std::size_t size = std::size_t(text.size());
    return escapedHead(text.constData(), std::min(size, limit), limit, size);
}

std::string receiverText(const QString& text) {
    return receiverText(text.toUtf8());
}

// May run again: the new loggers replace the old ones, whose queued lines are still written.
void initLogTool(const Options& options) {
    auto fileSink = std::make_shared<RollingFileSink>(
        options.folder, options.rollSeconds, options.maxFiles, options.clock, options.maxFileBytes);
    fileSink->set_pattern("%Y/%m/%d %H:%M:%S:%e [%l] %v");
    // One thread keeps the queued lines in order. When its 8192 places are full, callers wait (the
    // block policy below) and no line is dropped.
    auto pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
    const spdlog::sinks_init_list sinks{fileSink, stderrSink()};
    // Writes on the calling thread, so an error has been handed to the file when the call returns;
    // it can therefore stand ahead of earlier lines still in the queue.
    auto syncLogger = std::make_shared<spdlog::logger>("kavora-sync", sinks);
    auto asyncLogger = std::make_shared<spdlog::async_logger>("kavora", sinks, pool,
                                                              spdlog::async_overflow_policy::block);
    for (auto& l : {syncLogger, std::shared_ptr<spdlog::logger>(asyncLogger)}) {
        l->set_level(spdlog::level::trace);
        l->flush_on(spdlog::level::err);
    }
    // Every line reaches the file at once (on the writer thread), so the log can be followed.
    asyncLogger->flush_on(spdlog::level::trace);
    // The old objects are carried out of the locked block, because releasing a pool joins its
    // thread, and other threads should not wait for that to log.
    std::shared_ptr<spdlog::logger> oldAsync;
    std::shared_ptr<spdlog::details::thread_pool> oldPool;
    {
        std::lock_guard guard(state().lock);
        state().syncLogger = syncLogger;
        oldAsync = std::exchange(state().asyncLogger, asyncLogger);
        oldPool = std::exchange(state().pool, pool);
    }
    if (oldAsync) oldAsync->flush();
}

void shutdown() {
    std::shared_ptr<spdlog::logger> sync, async;
    std::shared_ptr<spdlog::details::thread_pool> pool;
    {
        std::lock_guard guard(state().lock);
        // Moving leaves the pointers empty, which is what sends later lines to standard error.
        sync = std::move(state().syncLogger);
        async = std::move(state().asyncLogger);
        pool = std::move(state().pool);
    }
    if (async) async->flush();
    if (sync) sync->flush();
    async.reset();
    sync.reset();
    pool.reset();  // joins the writer thread after it has written what is queued
}

void write(int flag, const char* file, int line, const char* function, const std::string& text) {
    // Done before the filter, so repeats are compared in the form in which they are written.
    std::string message = oneLine(text, kMaxMessageBytes);
    if (flag == kError || flag == kWarning) {
        std::size_t suppressed = 0;
        if (!repeatFilter().pass(file, line, message, &suppressed)) return;
        // Added after the filter has seen the message; a changing count in the key would make each
        // repeat look new.
        if (suppressed > 0) message += fmt::format(" (and {} more like it)", suppressed);
    }
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard guard(state().lock);
        logger = flag == kError ? state().syncLogger : state().asyncLogger;
    }
    if (!logger) logger = stderrLogger();
    // The message is an argument, not the format string, so braces in it are printed as they are.
    logger->log(spdlog::source_loc{file, line, function}, levelOf(flag), "{}:{} {} | {}",
                file ? file : "", line, function ? function : "", message);
    if (auto hook = currentHook()) (*hook)(flag, message);
}

void systemLog(const std::string& text) {
    const std::string message = oneLine(text, kMaxMessageBytes);
    std::shared_ptr<spdlog::logger> system, file;
    {
        std::lock_guard guard(state().lock);
        // Made under the lock, so two first callers cannot both create it.
        if (!state().systemLogger) {
            state().systemLogger = std::make_shared<spdlog::logger>(
                "kavora-system", std::make_shared<spdlog::sinks::syslog_sink_mt>("Kavora", LOG_PID,
                                                                                 LOG_USER, false));
            state().systemLogger->set_pattern("%v");
        }
        system = state().systemLogger;
        file = state().asyncLogger;
    }
    system->info("{}", message);
    // The log file keeps these lines too; the terminal shows them only when verbose.
    (file ? file : stderrLogger())->info("{}", message);
    if (auto hook = currentHook()) (*hook)(0, message);
}

// An empty function is stored as no hook, so callers need to test only the pointer.
void setCaptureHook(std::function<void(int flag, const std::string& message)> hook) {
    std::lock_guard guard(state().lock);
    state().hook =
        hook ? std::make_shared<std::function<void(int, const std::string&)>>(std::move(hook))
             : nullptr;
}

}  // namespace kavora::log
