#pragma once
// The connected-session screen behind the handshake's session starter: each confirmed
// connection gets a new ConnectSucceedViewController, whose end of session is told to the list
// screen's handshake. Main thread only.
#include "discovery/HandshakeScreens.h"
#include "session/SessionServices.h"

namespace kavora {

class SessionScreenStarter : public SessionStarter {
public:
    explicit SessionScreenStarter(SessionServices services = {}) : services_(std::move(services)) {}
    std::shared_ptr<SessionScreen> createConnectSucceedViewController() override;

private:
    SessionServices services_;
};

}  // namespace kavora
