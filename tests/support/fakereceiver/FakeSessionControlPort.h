#pragma once
// The receiver's session-control port (57395): one JSON object per line in both directions.
// Each line is recorded as one message, its line feed included.
#include <QJsonObject>
#include <optional>

#include "fakereceiver/FakeTcpPort.h"

namespace kavora::fake {

class FakeSessionControlPort : public FakeTcpPort {
public:
    FakeSessionControlPort();
    // The object a received line holds; none when it is not one.
    static std::optional<QJsonObject> parseLine(const QByteArray& line);
    // A matcher for rules: the line is an object with this key.
    static ReplyRule::Matcher hasKey(const QString& key);
};

}  // namespace kavora::fake
