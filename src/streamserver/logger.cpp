/*
 * Filters messages by level, formats them on the stack and hands them to the callback or to
 * standard error. Level and callback have separate mutexes, so a slow callback delays other
 * messages that pass the filter, but neither level changes nor messages that are filtered out.
 */
#include "streamserver/logger.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <new>

#include "streamserver/contract.h"

struct logger_s {
    std::mutex level_mutex;
    std::mutex callback_mutex;
    int level = LOGGER_WARNING;
    logger_callback_t callback = nullptr;
    void* context = nullptr;
};

logger_t* logger_init() {
    return new (std::nothrow) logger_s;
}

// Takes no lock, so no other thread may still be using the logger.
void logger_free(logger_t* logger) {
    delete logger;
}

void logger_set_level(logger_t* logger, int level) {
    STREAMSERVER_REQUIRE(logger);
    std::lock_guard lock(logger->level_mutex);
    logger->level = level;
}

void logger_set_callback(logger_t* logger, logger_callback_t callback, void* context) {
    STREAMSERVER_REQUIRE(logger);
    std::lock_guard lock(logger->callback_mutex);
    logger->callback = callback;
    logger->context = context;
}

void logger_write(logger_t* logger, int level, const char* format, ...) {
    STREAMSERVER_REQUIRE(logger && format);
    {
        std::lock_guard lock(logger->level_mutex);
        if (level > logger->level) return;
    }
    char message[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);

    // Held during the call, so once logger_set_callback returns, the previous callback is no
    // longer running.
    std::lock_guard lock(logger->callback_mutex);
    if (logger->callback) {
        logger->callback(logger->context, level, message);
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Shorter than message: after 20 characters of timestamp and space, 1002 characters of text
    // fit before the newline.
    char line[1024];
    const int length = std::snprintf(line, sizeof line, "%04d-%02d-%02d %02d:%02d:%02d %s\n",
                                     local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                     local.tm_hour, local.tm_min, local.tm_sec, message);
    if (length >= static_cast<int>(sizeof line)) line[sizeof line - 2] = '\n';  // cut, still a line
    std::fputs(line, stderr);
}
