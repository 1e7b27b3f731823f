#pragma once
// The authorization session as a session runs it (its AuthorizationSession): one AuthHelper per
// request of a cast (kind 1), a preview (2) or a file share (3), whose verdicts start the action
// or show a tip. A verdict that comes after the moderator's 11 s limit still acts; an
// "allowed" that comes after the user withdrew the request does not. Main thread only; nothing
// acts once the session has ended.
#include <memory>

#include "session/AuthHelper.h"
#include "session/AuthorizationSession.h"

namespace kavora {

class ConnectedSession;

class SessionAuthorization : public AuthorizationSession {
public:
    // Makes the helper of one request for the chosen receiver.
    using MakeHelper = std::function<std::unique_ptr<AuthHelper>(const Device& device)>;

    explicit SessionAuthorization(ConnectedSession& session, MakeHelper make = {});
    ~SessionAuthorization() override;

    void v3_StartAuthPack(int kind) override;
    void v3_StopAuthPack(int kind) override;
    void endAuthorization() override { dropHelper(); }

    AuthHelper* mAuthHelper() const { return mAuthHelper_.get(); }
    // What a status of the helper of this kind does (its callback).
    void authStatusChanged(int kind, int status);

private:
    void dropHelper();

    ConnectedSession& session_;
    MakeHelper make_;
    std::unique_ptr<AuthHelper> mAuthHelper_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kavora
