#pragma once
// The receiver's direct-cast port (51060): the sender's RTSP-style heartbeats come in, each one
// recorded as one message (header lines, empty line and any body); answers and the receiver's
// JSON commands go out as scripted.
#include "fakereceiver/FakeTcpPort.h"

namespace kavora::fake {

class FakeDirectCastPort : public FakeTcpPort {
public:
    FakeDirectCastPort();
};

}  // namespace kavora::fake
