#pragma once
// The virtual output that a cast routes the system sound to. While it runs, whatever plays on
// the output arrives as PCM datagrams (interleaved 32-bit float, 2 channels, 44100 Hz) at a UDP
// port on this machine.
#include <QString>

namespace kavora {

class VirtualAudioDevice {
public:
    // Stops, and removes the output when start() created it.
    virtual ~VirtualAudioDevice() = default;
    // Makes sure an output of this name exists (creating it when missing) and starts forwarding
    // its sound to host:port (an IPv4 address of this machine). False when either fails.
    virtual bool start(const QString& outputName, const QString& host, quint16 port) = 0;
    // Stops forwarding and removes the output when start() created it.
    virtual void stop() = 0;
    // Whether sound is being forwarded now (false after the server went away).
    virtual bool isForwarding() const = 0;
};

}  // namespace kavora
