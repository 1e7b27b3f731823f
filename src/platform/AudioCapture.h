#pragma once
// Recording from one of the machine's sound capture devices (the sound server's sources, by
// exact name) as interleaved signed 16-bit little-endian PCM.
#include <QByteArray>
#include <QString>
#include <functional>

namespace kavora {

class AudioCapture {
public:
    struct Format {
        int sampleRate = 44100;
        int channels = 2;
    };
    // Whole frames, on the capture's own thread.
    using OnPcm = std::function<void(const QByteArray& pcm)>;

    // Stops.
    virtual ~AudioCapture() = default;
    // Whether a device of exactly this name exists (false when the server cannot be asked).
    virtual bool hasDevice(const QString& name) = 0;
    // Records the device until stop(); false when it cannot be recorded.
    virtual bool start(const QString& name, const Format& format, OnPcm onPcm) = 0;
    // After it returns, onPcm is not called any more.
    virtual void stop() = 0;
    // Whether recording runs (false after the device or the server went away).
    virtual bool isRunning() const = 0;
};

}  // namespace kavora
