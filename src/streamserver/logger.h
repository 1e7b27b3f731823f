#pragma once
// The stream server's levelled logger. Lower levels are more severe; the server writes at 3
// (errors), 4 (warnings), 6 (information) and 7 (details), and a message passes when its level
// is at most the configured one (4 at creation). Without a callback a passing message goes to
// standard error behind a local timestamp. Usable from any thread; the callback runs under the
// logger's callback mutex, so it must not log through the same logger.
typedef void (*logger_callback_t)(void* context, int level, const char* message);

struct logger_s;
typedef struct logger_s logger_t;

inline constexpr int LOGGER_ERR = 3;
inline constexpr int LOGGER_WARNING = 4;
inline constexpr int LOGGER_INFO = 6;
inline constexpr int LOGGER_DEBUG = 7;

// A logger at level 4 with no callback; none when memory runs out.
logger_t* logger_init();
void logger_free(logger_t* logger);
void logger_set_level(logger_t* logger, int level);
void logger_set_callback(logger_t* logger, logger_callback_t callback, void* context);
// Formats at most 4095 characters of the message.
void logger_write(logger_t* logger, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
