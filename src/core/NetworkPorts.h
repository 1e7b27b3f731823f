#pragma once
// Every port and address of the receiver protocols, in one table. The defaults are the protocol's
// fixed values; tests and the "NetworkPorts" settings group override them. Set overrides before
// the protocols start: the table is read from many threads and is not locked.
#include <QString>
#include <cstdint>

namespace kavora {

class UserDefaults;

// X(name, default port). Grouped by the subsystem that reads them; add new ports to their group.
#define KAVORA_NETWORK_PORTS(X)                                                       \
    /* discovery */                                                                   \
    X(discovery, 48689)     /* UDP, receivers answer discovery requests here */       \
    X(discoveryBind, 48689) /* UDP, where the process-wide manager listens */         \
    /* receiver command and session channels */                                       \
    X(command, 8121)         /* TCP, text commands */                                 \
    X(sessionControl, 57395) /* TCP, JSON lines */                                    \
    X(directCast, 51060)     /* TCP, OPTIONS heartbeats and JSON commands */          \
    X(authorization, 53000)  /* TCP, moderation without a session-control channel */  \
    X(receiverLog, 8000)     /* TCP, HTTP log download */                             \
    /* sender-side servers */                                                         \
    X(fileServer, 56000) /* TCP, HTTP file server on this machine */                  \
    /* mirroring */                                                                   \
    X(mirrorControl, 51040) /* TCP, RTSP-style control on the receiver */             \
    X(mirrorStream, 51030)  /* TCP, framed H.264 to the receiver */                   \
    X(remoteControl, 52020) /* TCP, 16-byte input records from the receiver */        \
    X(localAudio, 51064)    /* UDP on 127.0.0.1, PCM from the virtual audio device */ \
    /* inbound stream server on this machine */                                       \
    X(inboundRtsp, 51040)                                                             \
    X(inboundMirror, 51030)                                                           \
    /* camera bridge */                                                               \
    X(byomControlFirst, 8700)                                                         \
    X(byomControlSecond, 8600)                                                        \
    X(virtualMicrophone, 51063) /* UDP on 127.0.0.1, PCM to the virtual microphone */

// X(name, default text).
#define KAVORA_NETWORK_ADDRESSES(X)                                              \
    X(discoveryDestination, "255.255.255.255") /* where discovery requests go */ \
    X(loopback, "127.0.0.1")

struct NetworkPorts {
#define KAVORA_PORT_FIELD(name, value) std::uint16_t name = value;
    KAVORA_NETWORK_PORTS(KAVORA_PORT_FIELD)
#undef KAVORA_PORT_FIELD
#define KAVORA_ADDRESS_FIELD(name, value) QString name = QStringLiteral(value);
    KAVORA_NETWORK_ADDRESSES(KAVORA_ADDRESS_FIELD)
#undef KAVORA_ADDRESS_FIELD

    // The table the process uses.
    static NetworkPorts& current();
    // Back to the defaults (tests).
    static void reset();
    // Applies the "NetworkPorts" group: keys are the field names.
    void loadOverrides(const UserDefaults& defaults);
};

}  // namespace kavora
