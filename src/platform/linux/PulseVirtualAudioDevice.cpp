// The virtual output as a PulseAudio null sink. Its monitor is recorded on libpulse's own thread
// and every fragment goes out at once as UDP datagrams of whole frames, as the driver on other
// systems delivers its mix.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <algorithm>
#include <optional>

#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/PulseConnection.h"
#include "platform/linux/PulseRecorder.h"

namespace kavora {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kFrameBytes = kChannels * 4;
constexpr int kFramesPerDatagram = 480;  // one encoder granule, 3840 bytes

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
        const bool recording =
            recorder_.start(outputName + QStringLiteral(".monitor"), PulseRecorder::Spec{},
                            "KavoraAudio forwarder", [this](const char* data, std::size_t bytes) {
                                pending_.append(data, static_cast<qsizetype>(bytes));
                                sendWholeFrames();
                            });
        if (!recording) stop();
        return recording;
    }

    void stop() override {
        recorder_.stop();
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

    bool isForwarding() const override { return recorder_.isRecording(); }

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

    PulseRecorder recorder_;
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
