/*
 * Opens fake receivers on ports the system picks and writes those ports into the process-wide
 * NetworkPorts table, where the sender finds them. Discovery responders are gathered in one
 * comma-separated destination list, while the TCP ports go through a shared listen() that also
 * remembers them. At the end the sender's sockets are released, and each remembered port is waited
 * on until it has no open connection. A start call has to run before the sender looks up the port
 * it sets.
 */
#include "rig/FakeReceivers.h"

#include <gtest/gtest.h>

#include "core/KavoraGlobalSockets.h"
#include "core/NetworkPorts.h"
#include "platform/AsyncSocket.h"
#include "support/TestUtil.h"

namespace kavora::test {

// The release comes first, since the ports can only see their connections close after it. A port
// that times out does not end the loop: the others are still waited for, each late one is named in
// a failure, and the wait for the sockets runs whatever the result so far.
bool endSenderSockets(const std::vector<const fake::FakeTcpPort*>& ports) {
    KavoraGlobal::releaseSockets();
    bool closed = true;
    for (const fake::FakeTcpPort* port : ports) {
        const bool seen =
            waitUntil([port] { return port->recording().openConnectionCount() == 0; }, 10000);
        if (!seen) ADD_FAILURE() << port->name().toStdString() << " still has a connection open";
        closed = closed && seen;
    }
    // The let-go sockets end on their queues and hand those back to the main thread.
    return AsyncSocket::waitForAllToEnd(10000) && closed;
}

AnnouncedReceivers::AnnouncedReceivers() {
    // Both fields are process-wide, so making a second AnnouncedReceivers empties the list the
    // first one built.
    NetworkPorts::current().discoveryBind = 0;
    NetworkPorts::current().discoveryDestination.clear();
}

fake::FakeDiscoveryResponder& AnnouncedReceivers::announce(const QString& address,
                                                           const QString& name,
                                                           const QString& features) {
    auto responder = std::make_unique<fake::FakeDiscoveryResponder>();
    QString error;
    EXPECT_TRUE(responder->listen(address, 0, &error)) << error.toStdString();
    fake::FakeDiscoveryResponder::Script script;
    script.name = name;
    script.features = features;
    responder->setScript(script);
    QString& destination = NetworkPorts::current().discoveryDestination;
    if (!destination.isEmpty()) destination += QLatin1Char(',');
    destination += QStringLiteral("%1:%2").arg(address).arg(responder->port());
    responders_.push_back(std::move(responder));
    // The reference stays valid as more receivers are announced, since the vector moves its
    // pointers and not the responders.
    return *responders_.back();
}

int AnnouncedReceivers::answered() const {
    int sum = 0;
    for (const auto& responder : responders_)
        sum += responder->answered();
    return sum;
}

ReceiverPorts::ReceiverPorts(QString address) : address_(std::move(address)) {}

ReceiverPorts::~ReceiverPorts() {
    // Runs before the members are destroyed, so the ports are still there to be waited on.
    endSenderSockets();
}

void ReceiverPorts::listen(fake::FakeTcpPort& port) {
    QString error;
    EXPECT_TRUE(port.listen(address_, 0, &error))
        << port.name().toStdString() << ": " << error.toStdString();
    // A plain pointer, so the port has to live as long as this object.
    started_.push_back(&port);
}

void ReceiverPorts::startCommandPort(const fake::HandshakeProfile& profile) {
    // The replies are in the script before the port opens, so the first connection already finds
    // them.
    fake::addHandshakeReplies(command.script(), profile);
    startCommandPort();
}

void ReceiverPorts::startCommandPort() {
    listen(command);
    NetworkPorts::current().command = command.port();
}

void ReceiverPorts::startSessionPorts() {
    listen(control);
    listen(directCast);
    NetworkPorts::current().sessionControl = control.port();
    NetworkPorts::current().directCast = directCast.port();
}

void ReceiverPorts::startCameraControlPorts(bool first) {
    if (first) {
        listen(cameraControl);
        NetworkPorts::current().byomControlFirst = cameraControl.port();
    } else {
        // Bound and let go at once: a port where connects are refused.
        QString error;
        // Opened without listen(), so this port is not in started_ and the end of the test does
        // not wait for it.
        EXPECT_TRUE(cameraControl.listen(address_, 0, &error)) << error.toStdString();
        NetworkPorts::current().byomControlFirst = cameraControl.port();
        cameraControl.stop();
    }
    listen(cameraMonitor);
    NetworkPorts::current().byomControlSecond = cameraMonitor.port();
}

void ReceiverPorts::startAuthorizationPort() {
    listen(authorization);
    NetworkPorts::current().authorization = authorization.port();
}

void ReceiverPorts::startCastPorts(const QString& h264Path) {
    // Call once per object: started_ keeps pointers into this struct, which a second call would
    // replace.
    cast = std::make_unique<CastPorts>();
    listen(cast->mirror);
    listen(cast->remote);
    QString error;
    EXPECT_TRUE(cast->rtp.listen(address_, 0, &error)) << error.toStdString();
    fake::FakeMirrorSink::Options sink;
    sink.address = address_;
    sink.h264Path = h264Path;
    EXPECT_TRUE(cast->sink.listen(sink, &error)) << error.toStdString();
    // The recorder must be bound by now, as its port number is what the mirroring port hands out.
    cast->mirror.setAudioDataPort(cast->rtp.port());
    NetworkPorts& ports = NetworkPorts::current();
    ports.mirrorControl = cast->mirror.port();
    ports.mirrorStream = cast->sink.port();
    ports.remoteControl = cast->remote.port();
}

bool ReceiverPorts::endSenderSockets() {
    // The qualifier picks the free function; the bare name would find this member.
    return test::endSenderSockets(started_);
}

}  // namespace kavora::test
