#pragma once
// The parts a session is made with. Each factory gets the session it serves (the part reaches
// the session's fields and channels through it); an empty factory, or one that makes nothing,
// gives the application's own part: CastController for the cast, the null parts of
// NullSessionParts.h for the others.
#include <functional>
#include <memory>

#include "mirroring/CastDesktop.h"
#include "platform/IcmpEchoClient.h"
#include "session/AuthorizationSession.h"
#include "session/CastControl.h"
#include "session/FileSharing.h"
#include "session/ModeratorRules.h"

namespace kavora {

class BYOMManager;
class ConnectedSession;

struct SessionServices {
    template <typename T>
    using Factory = std::function<std::unique_ptr<T>(ConnectedSession& session)>;
    Factory<CastControl> castControl;
    Factory<ModeratorRules> moderator;
    Factory<AuthorizationSession> authorization;
    Factory<FileSharing> fileSharing;
    // The camera bridge; none: the process's manager.
    BYOMManager* byom = nullptr;
    // The About window; none: the update part's shared window.
    std::function<void()> showAbout;
    // What the cast (without a castControl factory) needs of this desktop.
    CastDesktop castDesktop;
    // The echo client of the link-quality indicator; none: no ping.
    std::function<std::unique_ptr<IcmpEchoClient>()> makePingClient;
    // Asks the user whether a receiver nobody chose may show the screen (a cast it started by
    // itself); none: the shared question window.
    std::function<void(const QString& receiverName, std::function<void(bool allowed)> answer)>
        askReceiverCast;
};

}  // namespace kavora
