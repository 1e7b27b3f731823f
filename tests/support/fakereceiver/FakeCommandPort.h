#pragma once
// The receiver's text-command port (8121): commands are a word and its fields, each ended by
// CR LF, and most end with an empty line; the preview's mirror and touch commands end after
// their last field. Each command is recorded as one message, exactly as its bytes arrived.
#include "fakereceiver/FakeTcpPort.h"

namespace kavora::fake {

class FakeCommandPort : public FakeTcpPort {
public:
    FakeCommandPort();
    // The commands whose field count the port knows, so that empty fields (a CHECKPASSWORD
    // without a password) and commands without an empty line are cut right.
    static const QHash<QByteArray, TextCommandShape>& commandShapes();
};

}  // namespace kavora::fake
