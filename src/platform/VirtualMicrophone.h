#pragma once
// The virtual microphone that other applications record from: while it runs, PCM datagrams
// (interleaved 32-bit float, 2 channels, 44100 Hz, whole frames) that reach a UDP port of the
// loopback address from this machine are what it records.
#include <QString>

namespace kavora {

class VirtualMicrophone {
public:
    // Stops, and removes the microphone when start() created it.
    virtual ~VirtualMicrophone() = default;
    // Creates the microphone of this name and listens on host:port (a loopback address; port 0
    // takes a free one). False when it exists already, or either fails.
    virtual bool start(const QString& name, const QString& host, quint16 port) = 0;
    virtual void stop() = 0;
    virtual bool isFeeding() const = 0;
    // The port it listens on while it runs.
    virtual quint16 port() const = 0;
};

}  // namespace kavora
