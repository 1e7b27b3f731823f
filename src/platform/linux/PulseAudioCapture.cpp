// Capture devices as the sound server's sources; what a source records reaches the caller in
// whole frames, on libpulse's own thread.
#include <algorithm>

#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/PulseConnection.h"
#include "platform/linux/PulseRecorder.h"

namespace kavora {
namespace {

// The data callback runs on libpulse's thread and uses frameBytes_, onPcm_ and pending_ without a
// lock. That works because start and stop touch them only while the recorder is stopped.
class PulseAudioCapture : public AudioCapture {
public:
    // Members are destroyed in reverse order, pending_ and onPcm_ before recorder_, so recording
    // has to end first.
    ~PulseAudioCapture() override { stop(); }

    // Also false when the server cannot be reached or its list cannot be read.
    bool hasDevice(const QString& name) override {
        QString error;
        auto connection = PulseConnection::open("Kavora", &error);
        if (!connection) return false;
        const auto sources = connection->sourceNames();
        return sources && std::find(sources->begin(), sources->end(), name) != sources->end();
    }

    bool start(const QString& name, const Format& format, OnPcm onPcm) override {
        stop();
        if (!isValidPulseName(name) || format.channels < 1) return false;
        // Two bytes for each 16-bit sample, so stereo has frames of 4 bytes.
        frameBytes_ = format.channels * 2;
        onPcm_ = std::move(onPcm);
        PulseRecorder::Spec spec;
        spec.type = PulseRecorder::SampleType::Int16;
        spec.rate = format.sampleRate;
        spec.channels = format.channels;
        return recorder_.start(
            name, spec, "Kavora capture", [this](const char* data, std::size_t bytes) {
                pending_.append(data, static_cast<qsizetype>(bytes));
                // With 4-byte frames and 10 bytes pending, 8 are handed over and 2 wait for the
                // next block.
                const qsizetype whole = pending_.size() - pending_.size() % frameBytes_;
                if (whole == 0) return;
                onPcm_(pending_.left(whole));
                pending_.remove(0, whole);
            });
    }

    void stop() override {
        recorder_.stop();
        pending_.clear();
        onPcm_ = nullptr;
    }

    bool isRunning() const override { return recorder_.isRecording(); }

private:
    PulseRecorder recorder_;
    int frameBytes_ = 4;
    OnPcm onPcm_;
    QByteArray pending_;  // libpulse's thread while recording
};

}  // namespace

std::unique_ptr<AudioCapture> makePulseAudioCapture() {
    return std::make_unique<PulseAudioCapture>();
}

}  // namespace kavora
