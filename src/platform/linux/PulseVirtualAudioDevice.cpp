// The virtual output as a PulseAudio null sink. Its monitor is recorded on libpulse's own thread
// and every fragment goes out at once as UDP datagrams of whole frames, as the driver on other
// systems delivers its mix.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <optional>

#include "platform/VirtualAudioDevice.h"
#include "platform/linux/PulseConnection.h"

namespace kavora {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kFrameBytes = kChannels * 4;
constexpr int kFramesPerDatagram = 480;  // one encoder granule, 3840 bytes
constexpr int kFragmentMs = 10;

class PulseVirtualAudioDevice : public VirtualAudioDevice {
public:
    ~PulseVirtualAudioDevice() override { stop(); }

    bool start(const QString& outputName, const QString& host, quint16 port) override {
        stop();
        if (!isValidPulseName(outputName)) return false;
        sockaddr_in destination{};
        destination.sin_family = AF_INET;
        destination.sin_port = htons(port);
        if (inet_pton(AF_INET, host.toUtf8().constData(), &destination.sin_addr) != 1) return false;
        if (!ensureSink(outputName)) return false;
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (socket_ < 0) {
            stop();
            return false;
        }
        destination_ = destination;
        if (!startRecording(outputName + QStringLiteral(".monitor"))) {
            stop();
            return false;
        }
        return true;
    }

    void stop() override {
        if (loop_) {
            pa_threaded_mainloop_lock(loop_);
            if (stream_) {
                pa_stream_set_read_callback(stream_, nullptr, nullptr);
                pa_stream_set_state_callback(stream_, nullptr, nullptr);
                pa_stream_disconnect(stream_);
                pa_stream_unref(stream_);
                stream_ = nullptr;
            }
            if (context_) {
                pa_context_set_state_callback(context_, nullptr, nullptr);
                pa_context_disconnect(context_);
                pa_context_unref(context_);
                context_ = nullptr;
            }
            pa_threaded_mainloop_unlock(loop_);
            pa_threaded_mainloop_stop(loop_);
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
        }
        forwarding_ = false;
        pending_.clear();
        if (socket_ >= 0) ::close(socket_);
        socket_ = -1;
        if (loadedModule_) {
            QString error;
            if (auto connection = PulseConnection::open("Kavora", &error))
                connection->unloadModule(*loadedModule_);
            loadedModule_.reset();
        }
    }

    bool isForwarding() const override { return forwarding_; }

private:
    // Finds the sink or loads a null sink of that name; only a module loaded here is unloaded.
    bool ensureSink(const QString& name) {
        QString error;
        auto connection = PulseConnection::open("Kavora", &error);
        if (!connection) return false;
        const auto sinks = connection->sinks();
        if (!sinks) return false;
        for (const auto& sink : *sinks)
            if (sink.name == name) return true;
        const QString arguments = QStringLiteral(
                                      "sink_name=%1 rate=%2 channels=%3 format=float32le "
                                      "sink_properties=device.description=%1")
                                      .arg(name)
                                      .arg(kRate)
                                      .arg(kChannels);
        loadedModule_ = connection->loadModule("module-null-sink", arguments);
        return loadedModule_.has_value();
    }

    bool startRecording(const QString& source) {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) return false;
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Kavora");
        if (!context_) return false;
        pa_context_set_state_callback(context_, &PulseVirtualAudioDevice::onContextState, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(loop_) < 0)
            return false;
        pa_threaded_mainloop_lock(loop_);
        const bool ok = contextReady() && connectStream(source);
        pa_threaded_mainloop_unlock(loop_);
        return ok;
    }

    // Both wait under the loop's lock, which pa_threaded_mainloop_wait releases meanwhile.
    bool contextReady() {
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) return true;
            if (!PA_CONTEXT_IS_GOOD(state)) return false;
            pa_threaded_mainloop_wait(loop_);
        }
    }

    bool connectStream(const QString& source) {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, kChannels};
        stream_ = pa_stream_new(context_, "KavoraAudio forwarder", &spec, nullptr);
        if (!stream_) return false;
        pa_stream_set_state_callback(stream_, &PulseVirtualAudioDevice::onStreamState, this);
        pa_stream_set_read_callback(stream_, &PulseVirtualAudioDevice::onReadable, this);
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<uint32_t>(-1);
        attributes.fragsize = static_cast<uint32_t>(kRate * kFrameBytes * kFragmentMs / 1000);
        // The monitor never follows another device, and a silent output may still suspend.
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
        const QByteArray name = source.toUtf8();
        if (pa_stream_connect_record(stream_, name.constData(), &attributes, flags) < 0)
            return false;
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY) {
                forwarding_ = true;
                return true;
            }
            if (!PA_STREAM_IS_GOOD(state)) return false;
            pa_threaded_mainloop_wait(loop_);
        }
    }

    static void onContextState(pa_context* context, void* userdata) {
        auto* self = static_cast<PulseVirtualAudioDevice*>(userdata);
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) self->forwarding_ = false;
        pa_threaded_mainloop_signal(self->loop_, 0);
    }

    static void onStreamState(pa_stream* stream, void* userdata) {
        auto* self = static_cast<PulseVirtualAudioDevice*>(userdata);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) self->forwarding_ = false;
        pa_threaded_mainloop_signal(self->loop_, 0);
    }

    // libpulse's thread.
    static void onReadable(pa_stream* stream, size_t, void* userdata) {
        auto* self = static_cast<PulseVirtualAudioDevice*>(userdata);
        const void* data = nullptr;
        size_t bytes = 0;
        while (pa_stream_readable_size(stream) > 0) {
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
            if (data) {
                self->pending_.append(static_cast<const char*>(data),
                                      static_cast<qsizetype>(bytes));
            } else {
                self->pending_.append(static_cast<qsizetype>(bytes), '\0');  // a gap: silence
            }
            pa_stream_drop(stream);
            self->sendWholeFrames();
        }
    }

    void sendWholeFrames() {
        constexpr qsizetype kMaxBytes = kFramesPerDatagram * kFrameBytes;
        qsizetype offset = 0;
        while (pending_.size() - offset >= kFrameBytes) {
            qsizetype bytes = std::min(kMaxBytes, pending_.size() - offset);
            bytes -= bytes % kFrameBytes;
            // Lost datagrams are lost: nobody may be listening while no cast runs.
            ::sendto(socket_, pending_.constData() + offset, static_cast<size_t>(bytes),
                     MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&destination_),
                     sizeof destination_);
            offset += bytes;
        }
        pending_.remove(0, offset);
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::atomic<bool> forwarding_{false};
    std::optional<std::uint32_t> loadedModule_;
    int socket_ = -1;
    sockaddr_in destination_{};
    QByteArray pending_;  // libpulse's thread while recording
};

}  // namespace

std::unique_ptr<VirtualAudioDevice> makePulseVirtualAudioDevice() {
    return std::make_unique<PulseVirtualAudioDevice>();
}

}  // namespace kavora
