#pragma once
// Moderation for receivers without the session-control channel, one request at a time: kind 1
// cast, 2 preview, 3 file share. Main thread only.

namespace kavora {

class AuthorizationSession {
public:
    virtual ~AuthorizationSession() = default;
    virtual void v3_StartAuthPack(int kind) = 0;
    virtual void v3_StopAuthPack(int kind) = 0;
    // The session ended: the conversation of the last request closes.
    virtual void endAuthorization() {}
};

}  // namespace kavora
