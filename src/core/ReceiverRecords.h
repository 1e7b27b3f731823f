#pragma once
// The stored receiver records: receivers this machine was connected to (the history, written at
// every session end) and receivers reached by a typed IP address (at most five). Both are keyed
// by the receiver's address.
#include <QString>

namespace kavora {

struct ReceiverRecord {
    QString deviceIp;         // dotted IPv4; the key
    QString deviceName;       // the receiver's name at that time (may be empty)
    double timeInterval = 0;  // seconds since 1970 (UTC) of the last write; 0 when unknown

    bool operator==(const ReceiverRecord&) const = default;
};

struct HistoryDeviceList : ReceiverRecord {};
struct ConnectByIpDeviceList : ReceiverRecord {};

}  // namespace kavora
