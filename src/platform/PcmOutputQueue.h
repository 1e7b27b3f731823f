#pragma once
// A playback stream of the sound server's default output (PULSE_SINK names another) as a queue
// of buffers: the bytes of the enqueued buffers are played in order, and each buffer comes back
// through the handler once the server has taken its last byte. The handler runs on the output's
// own thread and must not call the output; it hands the work on instead.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace kavora {

struct PcmOutputFormat {
    int rate = 44100;
    int channels = 2;
    int bitsPerSample = 16;  // signed little-endian integers, interleaved
};

class PcmOutputQueue {
public:
    using BufferDone = std::function<void(int index)>;
    virtual ~PcmOutputQueue() = default;
    // Starts (or resumes) playing what is queued and what comes.
    virtual bool start() = 0;
    // Holds playback where it is; start() resumes.
    virtual void pause() = 0;
    // Stops at once; buffers still queued are dropped and do not come back.
    virtual void stop() = 0;
    // Queues the bytes of buffer index (the caller's numbering); false when the stream is gone.
    virtual bool enqueue(int index, const QByteArray& bytes) = 0;
    virtual void setVolume(double volume) = 0;
};

// Opens an output for the format, corked until start(); none, with the reason in *error.
using MakePcmOutputQueue = std::function<std::unique_ptr<PcmOutputQueue>(
    const PcmOutputFormat& format, PcmOutputQueue::BufferDone onDone, QString* error)>;

}  // namespace kavora
