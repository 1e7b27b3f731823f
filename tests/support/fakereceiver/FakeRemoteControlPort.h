#pragma once
// The receiver's remote-control port (52020): the sender connects and only reads; the receiver
// sends 16-byte event records (type, value, seconds, nanoseconds; big-endian). Tests send them
// with sendRecords; the executable sends a scripted list when the sender connects.
#include <QByteArray>
#include <QList>
#include <cstdint>

#include "fakereceiver/FakeTcpPort.h"

namespace kavora::fake {

struct RemoteControlRecord {
    std::uint32_t type = 0;
    std::int32_t value = 0;
};

class FakeRemoteControlPort : public FakeTcpPort {
public:
    FakeRemoteControlPort();

    static QByteArray encode(const QList<RemoteControlRecord>& records);
    // "8:5500,9:5500,5:256" -> records; none on a malformed list.
    static std::optional<QList<RemoteControlRecord>> parseList(const QString& text);
    // To every open connection.
    void sendRecords(const QList<RemoteControlRecord>& records);
};

}  // namespace kavora::fake
