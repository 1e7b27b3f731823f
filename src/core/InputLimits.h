#pragma once
// How much of what receivers send the application holds, and how much of it the log shows, in
// one table: unread bytes per socket, the text of one log line, the size of one log file, the
// receivers of the discovered list. Tests lower them and the "InputLimits" settings group
// overrides them. Set overrides before the sockets and the logger start: the table is not locked.
#include <cstdint>

namespace kavora {

class UserDefaults;

// X(name, default). Grouped by what they bound; add new entries to their group.
#define KAVORA_INPUT_LIMITS(X)                                                          \
    /* bytes a socket holds that no read has taken */                                   \
    X(commandUnreadBytes, 65536)   /* the command port: read during the handshake */    \
    X(channelUnreadBytes, 4194304) /* session control and direct cast */                \
    X(mirrorControlUnreadBytes, 4194304)                                                \
    X(mirrorStreamUnreadBytes, 65536) /* the stream port: the receiver sends nothing */ \
    X(remoteControlUnreadBytes, 1048576)                                                \
    /* the log */                                                                       \
    X(logTextBytes, 512)        /* receiver text in one line, the rest cut */           \
    X(logFileBytes, 10485760)   /* a log file rolls over at this size */                \
    X(logRepeatWindowMs, 10000) /* an identical warning once in this time */            \
    /* discovery */                                                                     \
    X(discoveredReceivers, 256) /* the list's size; the longest unseen leaves */

struct InputLimits {
#define KAVORA_INPUT_LIMIT_FIELD(name, value) std::int64_t name = value;
    KAVORA_INPUT_LIMITS(KAVORA_INPUT_LIMIT_FIELD)
#undef KAVORA_INPUT_LIMIT_FIELD

    static InputLimits& current();
    static void reset();
    // Applies the "InputLimits" group: keys are the field names, values positive.
    void loadOverrides(const UserDefaults& defaults);
};

}  // namespace kavora
