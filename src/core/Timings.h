#pragma once
// Every interval and time-out of the protocols and screens, in milliseconds, in one table. The
// defaults are the protocol's values; tests scale them down and the "Timings" settings group
// overrides them. Set overrides before the timers start: the table is not locked.
#include <cstdint>

namespace kavora {

class UserDefaults;

// X(name, default in ms). Grouped by subsystem; add new entries to their group.
#define KAVORA_TIMINGS(X)                                                          \
    /* application core */                                                         \
    X(portCheckDelay, 1000)      /* inbound server port check after start */       \
    X(logRollInterval, 86400000) /* a new log file every day */                    \
    X(quitFlushWait, 500)        /* pending stop commands may flush before exit */ \
    X(networkRecheck, 3000)      /* the network state is re-read this often */     \
    X(networkManagerCall, 2000)  /* NetworkManager D-Bus call time-out */          \
    X(locationPoll, 1000)        /* the location permission is read this often */  \
    X(textFieldMouseDown, 100)   /* a field's click reaches its operator later */  \
    X(locationTipDelay, 1000)    /* the location tip is checked after start */     \
    /* receiver sockets: command connect, password check, a replaced socket's */   \
    /* last writes */                                                              \
    X(commandConnectTimeout, 3000)                                                 \
    X(checkPasswordTimeout, 6000)                                                  \
    X(retiredSocketLinger, 10000)                                                  \
    /* discovery and connection */                                                 \
    X(discoveryInterval, 4000)    /* one discovery request every 4 s */            \
    X(discoveredAgeing, 9000)     /* receivers silent this long leave the list */  \
    X(connectNameTimer, 1200)     /* receiver name reply waits this long */        \
    X(discoveredListRefresh, 250) /* the list's table at most this often */        \
    /* session */                                                                  \
    X(sessionHeartbeat, 1000)                                                      \
    X(directCastHeartbeat, 1000)                                                   \
    X(pingTimeout, 3000)            /* one echo request's time-out */              \
    X(pingPeriod, 900)              /* one echo request this often */              \
    X(previewAfterKey, 500)         /* an asked-for preview, once focused */       \
    X(byomStopDelay, 1000)          /* camera bridge ends after a disconnect */    \
    X(interactionTipTimeout, 11000) /* a request waits for the moderator */        \
    X(authConnectTimeout, 6000)     /* the authorization session's connect */      \
    /* mirroring */                                                                \
    X(mirrorHeartbeat, 1000)                                                       \
    X(mirrorConnectTimeout, 4000)                                                  \
    X(mirrorStreamConnectTimeout, 6000) /* stream connect */                       \
    X(encoderRestartDelay, 50)          /* restart after an encoder change */      \
    X(keyboardViewerThrottle, 350)                                                 \
    X(remoteControlConnectTimeout, 6000)                                           \
    X(mirrorSetupTimeout, 10000) /* a SETUP left unanswered ends the cast */       \
    X(cursorSendInterval, 16)    /* the pointer's position goes out this often */  \
    /* cast control of the session screen */                                       \
    X(previewSwapDelay, 500) /* a turned receiver's window opens this later */     \
    /* the casting screen's pause */                                               \
    X(pauseAfterMiniaturize, 200)     /* once the window went away */              \
    X(pauseMiniaturizeFallback, 1000) /* when no window reports it */              \
    /* host preview */                                                             \
    X(previewFirstFrameCheck, 4000)         /* the stream-start watchdog's tick */ \
    X(previewFirstFrameCheckSafeMode, 6000) /* the same in safe mode */            \
    X(snapshotRequestInterval, 200)         /* one snapshot request this often */  \
    /* camera bridge control protocols */                                          \
    X(byomConnectTimeout, 3000)    /* a connect may take this long */              \
    X(byomIoTimeout, 3000)         /* one send or one receive */                   \
    X(byomHeartbeat, 1000)         /* first type: one heartbeat this often */      \
    X(byomNap, 100)                /* the threads' nap between passes */           \
    X(byomAvailabilityCheck, 1500) /* second type: camera asked this often */      \
    /* file sharing */                                                             \
    X(receiveFileAnswer, 10000)   /* an offer waits this long for the user */      \
    X(receiverLogWindow, 10000)   /* the receiver's log is asked this long */      \
    X(receiverLogRequest, 10000)  /* one request for the receiver's log */         \
    X(receiverLogRetryPause, 200) /* between two such requests */

struct Timings {
#define KAVORA_TIMING_FIELD(name, value) std::int64_t name = value;
    KAVORA_TIMINGS(KAVORA_TIMING_FIELD)
#undef KAVORA_TIMING_FIELD

    static Timings& current();
    static void reset();
    // Applies the "Timings" group: keys are the field names, values in ms.
    void loadOverrides(const UserDefaults& defaults);
};

}  // namespace kavora
