#pragma once
// Fake receivers on loopback addresses as the tests start them, with the sender's tables pointed
// at them: the answers to discovery, and the TCP ports of one receiver.
#include <QString>
#include <memory>
#include <vector>

#include "fakereceiver/FakeByomControlPort.h"
#include "fakereceiver/FakeCameraMonitorPort.h"
#include "fakereceiver/FakeAuthorizationPort.h"
#include "fakereceiver/FakeCommandPort.h"
#include "fakereceiver/FakeDirectCastPort.h"
#include "fakereceiver/FakeDiscoveryResponder.h"
#include "fakereceiver/FakeHandshakeReplies.h"
#include "fakereceiver/FakeMirrorControlPort.h"
#include "fakereceiver/FakeMirrorSink.h"
#include "fakereceiver/FakeRemoteControlPort.h"
#include "fakereceiver/FakeRtpRecorder.h"
#include "fakereceiver/FakeSessionControlPort.h"

namespace kavora::test {

// The end of a test that talked to fake receivers: the sender's receiver sockets are let go of,
// each port sees its connections closed and the let-go sockets end while the event loop runs.
// False when that does not happen in time.
bool endSenderSockets(const std::vector<const fake::FakeTcpPort*>& ports);

// Receivers that answer discovery, each at its address with its name and feature word;
// discovery asks these and no others (from a port of the system's choice).
class AnnouncedReceivers {
public:
    AnnouncedReceivers();
    fake::FakeDiscoveryResponder& announce(const QString& address, const QString& name,
                                           const QString& features = QStringLiteral("340"));
    // Answers sent so far, by all of them.
    int answered() const;
    std::size_t size() const { return responders_.size(); }

private:
    std::vector<std::unique_ptr<fake::FakeDiscoveryResponder>> responders_;
};

// The TCP ports of one receiver at an address, started as a test needs them; each start points
// the sender's NetworkPorts at its port. When the ports go, the sender's sockets have ended.
class ReceiverPorts {
public:
    explicit ReceiverPorts(QString address);
    ~ReceiverPorts();
    ReceiverPorts(const ReceiverPorts&) = delete;
    ReceiverPorts& operator=(const ReceiverPorts&) = delete;

    const QString& address() const { return address_; }
    // The command port, answering the connection handshake as the profile says (or, without
    // one, as its script says).
    void startCommandPort(const fake::HandshakeProfile& profile);
    void startCommandPort();
    // The session-control and direct-cast ports.
    void startSessionPorts();
    // The authorization port of receivers without the session-control channel.
    void startAuthorizationPort();
    // The cast's ports: the mirroring control port, whose audio SETUP names the RTP recorder as
    // the data port, the mirror stream (its H.264 appended to h264Path) and remote control.
    void startCastPorts(const QString& h264Path);
    // The two camera-control ports, answering as set on cameraControl (8700) and cameraMonitor
    // (8600). Without the first, the sender's first type finds a port that refuses.
    void startCameraControlPorts(bool first = true);
    // endSenderSockets() for the ports started here.
    bool endSenderSockets();

    struct CastPorts {
        fake::FakeMirrorControlPort mirror;
        fake::FakeRemoteControlPort remote;
        fake::FakeRtpRecorder rtp;
        fake::FakeMirrorSink sink;
    };

    fake::FakeCommandPort command;
    fake::FakeSessionControlPort control;
    fake::FakeDirectCastPort directCast;
    fake::FakeByomControlPort cameraControl;
    fake::FakeCameraMonitorPort cameraMonitor;
    fake::FakeAuthorizationPort authorization;
    std::unique_ptr<CastPorts> cast;  // made by startCastPorts

private:
    void listen(fake::FakeTcpPort& port);

    QString address_;
    std::vector<const fake::FakeTcpPort*> started_;
};

}  // namespace kavora::test
