#pragma once
// Records one source of the sound server (PULSE_SERVER, else the session's; never autospawned)
// on libpulse's own thread, and hands every fragment to a callback there as it arrives (a gap
// in the stream arrives as silence). Callers that need whole frames keep the remainder.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstddef>
#include <functional>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace kavora {

class PulseRecorder {
public:
    enum class SampleType { Float32, Int16 };  // little-endian, interleaved
    struct Spec {
        SampleType type = SampleType::Float32;
        int rate = 44100;
        int channels = 2;
        int fragmentMs = 10;
    };
    using OnData = std::function<void(const char* data, std::size_t bytes)>;

    PulseRecorder() = default;
    ~PulseRecorder() { stop(); }
    PulseRecorder(const PulseRecorder&) = delete;
    PulseRecorder& operator=(const PulseRecorder&) = delete;

    // Connects and records the source until stop(); false (and stopped) when the server cannot
    // be reached or the source cannot be recorded.
    bool start(const QString& source, const Spec& spec, const char* streamName, OnData onData);
    // After it returns, the callback is not called any more.
    void stop();
    // Whether recording runs (false after the server or the source went away).
    bool isRecording() const { return recording_; }

private:
    bool contextReady();
    bool connectStream(const QString& source, const Spec& spec, const char* streamName);
    static void onContextState(pa_context* context, void* userdata);
    static void onStreamState(pa_stream* stream, void* userdata);
    static void onReadable(pa_stream* stream, std::size_t bytes, void* userdata);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::atomic<bool> recording_{false};
    OnData onData_;
    QByteArray silence_;  // libpulse's thread
};

}  // namespace kavora
