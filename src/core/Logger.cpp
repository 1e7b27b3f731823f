#include "core/Logger.h"

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/sinks/syslog_sink.h>
#include <spdlog/spdlog.h>
#include <syslog.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "core/RollingFileSink.h"

namespace kavora::log {
namespace {

struct State {
    std::mutex lock;
    std::shared_ptr<spdlog::logger> syncLogger;    // errors
    std::shared_ptr<spdlog::logger> asyncLogger;   // everything else
    std::shared_ptr<spdlog::logger> systemLogger;  // the system log alone
    std::shared_ptr<spdlog::details::thread_pool> pool;
    std::shared_ptr<std::function<void(int, const std::string&)>> hook;
};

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
        l->set_level(spdlog::level::trace);
        return l;
    }();
    return logger;
}

std::shared_ptr<std::function<void(int, const std::string&)>> currentHook() {
    std::lock_guard guard(state().lock);
    return state().hook;
}

}  // namespace

void setTerminalVerbose(bool verbose) {
    verboseTerminal = verbose;
    stderrSink()->set_level(verbose ? spdlog::level::trace : spdlog::level::warn);
}

bool isTerminalVerbose() {
    return verboseTerminal;
}

void initLogTool(const Options& options) {
    auto fileSink = std::make_shared<RollingFileSink>(options.folder, options.rollSeconds,
                                                      options.maxFiles, options.clock);
    fileSink->set_pattern("%Y/%m/%d %H:%M:%S:%e [%l] %v");
    auto pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
    const spdlog::sinks_init_list sinks{fileSink, stderrSink()};
    auto syncLogger = std::make_shared<spdlog::logger>("kavora-sync", sinks);
    auto asyncLogger = std::make_shared<spdlog::async_logger>("kavora", sinks, pool,
                                                              spdlog::async_overflow_policy::block);
    for (auto& l : {syncLogger, std::shared_ptr<spdlog::logger>(asyncLogger)}) {
        l->set_level(spdlog::level::trace);
        l->flush_on(spdlog::level::err);
    }
    // Every line reaches the file at once (on the writer thread), so the log can be followed.
    asyncLogger->flush_on(spdlog::level::trace);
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

void write(int flag, const char* file, int line, const char* function, const std::string& message) {
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard guard(state().lock);
        logger = flag == kError ? state().syncLogger : state().asyncLogger;
    }
    if (!logger) logger = stderrLogger();
    logger->log(spdlog::source_loc{file, line, function}, levelOf(flag), "{}:{} {} | {}",
                file ? file : "", line, function ? function : "", message);
    if (auto hook = currentHook()) (*hook)(flag, message);
}

void systemLog(const std::string& message) {
    std::shared_ptr<spdlog::logger> system, file;
    {
        std::lock_guard guard(state().lock);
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

void setCaptureHook(std::function<void(int flag, const std::string& message)> hook) {
    std::lock_guard guard(state().lock);
    state().hook =
        hook ? std::make_shared<std::function<void(int, const std::string&)>>(std::move(hook))
             : nullptr;
}

}  // namespace kavora::log
