/*
 * Builds a session screen whose command, session-control and direct-cast traffic goes to fake
 * ports, while its other parts write to one call log. The constructor prepares ports, timings and
 * windows; a test then calls choose(), sets any options and calls start(). The order matters,
 * because start() copies the options into the services it gives the screen.
 */
#include "rig/SessionScreenRig.h"

#include "core/KavoraGlobal.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "platform/UserDefaults.h"
#include "widgets/KavoraGlobalWindows.h"

namespace kavora::test {

SessionScreenRig::SessionScreenRig() {
    UserDefaults::standard().removeObjectForKey(kKavoraMacClientName);
    receiver.startCommandPort();
    receiver.startSessionPorts();
    Timings::current().sessionHeartbeat = 25;
    Timings::current().directCastHeartbeat = 25;
    Timings::current().byomStopDelay = 60;
    Timings::current().interactionTipTimeout = 80;
    KavoraGlobal::createPingQueue();
    main.setCentralWidget(pages);
    pages->addWidget(listPage);
    KavoraGlobal::setOnlyWindow(&main);
    list.window = pages;
    list.listPage = listPage;
}

SessionScreenRig::~SessionScreenRig() {
    // The screen goes first, while the queues, the fake ports and the log it uses still exist.
    screen.reset();
    KavoraGlobal::releaseQueues();
    receiver.endSenderSockets();
}

void SessionScreenRig::choose(std::int64_t features, const QString& name) {
    auto device = std::make_shared<Device>();
    device->setMHostIp("127.0.0.1");
    device->setMDevicename(name);
    device->setMServer_features(features);
    KavoraGlobal::setChoseDevice(device);
}

ConnectSucceedViewController& SessionScreenRig::start() {
    SessionServices services;
    // The session owns the cast it gets; the rig keeps a borrowed pointer, which is null until the
    // session has asked for one.
    services.castControl = [this](ConnectedSession&) {
        auto made = std::make_unique<RecordingCast>(log);
        cast = made.get();
        return made;
    };
    services.moderator = [this](ConnectedSession&) {
        return std::make_unique<RecordingModerator>(log);
    };
    services.authorization = [this](ConnectedSession&) {
        return std::make_unique<RecordingAuthorization>(log);
    };
    if (!realFileSharing) {
        services.fileSharing = [this](ConnectedSession&) {
            return std::make_unique<RecordingFiles>(log);
        };
    }
    // A bridge set by the test wins over the recording one.
    services.byom = bridge ? bridge : &byom;
    services.showAbout = [this] { log.calls << "about"; };
    services.askReceiverCast = askReceiverCast;
    KavoraGlobal::setIsConnecting(true);
    screen = std::make_unique<ConnectSucceedViewController>(services);
    pages->addWidget(screen.get());
    pages->setCurrentWidget(screen.get());
    screen->viewDidLoad();
    // Set last, so the list operator hears nothing of what viewDidLoad() does.
    screen->setConnectSucceedDelegate(&list);
    return *screen;
}

}  // namespace kavora::test
