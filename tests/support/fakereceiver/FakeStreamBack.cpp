// The executable's back channel: with --stream-back-port it streams a test pattern (as the
// receiver's screen) and a 1 kHz tone (AAC-ELD) to the sender's inbound stream server, then ends
// the screen stream, printing each step.
#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "fakereceiver/FakeService.h"
#include "fakereceiver/FakeStreamPusher.h"
#include "streamserver/mirror_packet_header.h"

namespace kavora::fake {
namespace {

// The pace of the pushed pictures. It matches the rate=25 of the test pattern, so the 50 encoded
// pictures play in two seconds.
constexpr int kFramesPerSecond = 25;

// start() checks the options and encodes the clip on the caller's thread, then a worker thread
// runs the whole exchange in run(). After that the two threads share only stop_.
class FakeStreamBack final : public FakeService {
public:
    // The flag goes up before the join, so the streaming loop ends at its next check and not after
    // its full time. A wait for an RTSP answer is not cut short. Without the port option no thread
    // exists and there is nothing to join.
    ~FakeStreamBack() override {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    QString name() const override { return QStringLiteral("stream-back"); }
    void addOptions(QCommandLineParser& parser) override {
        parser.addOption({"stream-back-port",
                          "Streams the receiver's screen and sound to the sender's inbound RTSP "
                          "port (51040) once started.",
                          "port"});
        parser.addOption({"stream-back-host", "Loopback address of the sender's inbound server.",
                          "ip", "127.0.0.1"});
        parser.addOption(
            {"stream-back-seconds", "How long to stream back (1-600).", "seconds", "10"});
        parser.addOption({"stream-back-exit", "Ends the fake receiver once streamed back."});
    }
    bool start(const QCommandLineParser& parser, const QString& address, QString* error) override {
        // The service is optional: without a port it reports success and starts nothing.
        if (!parser.isSet("stream-back-port")) return true;
        bool ok = false;
        const uint port = parser.value("stream-back-port").toUInt(&ok);
        // Text that is no number gives 0 here, which the range check below refuses.
        const uint seconds = parser.value("stream-back-seconds").toUInt();
        const QString host = parser.value("stream-back-host");
        // The host is compared as text, so "localhost" is refused as well.
        if (!ok || port == 0 || port > 65535 || seconds < 1 || seconds > 600 ||
            !host.startsWith("127.")) {
            if (error) *error = "--stream-back-port wants a port, a loopback host and 1-600 s";
            return false;
        }
        // The clip is made here, where ffmpeg runs under the event loop's thread.
        const std::optional<std::string> stream = encodeTestClip(kFramesPerSecond * 2);
        if (!stream) {
            if (error) *error = "ffmpeg could not make the clip";
            return false;
        }
        const bool exitAfter = parser.isSet("stream-back-exit");
        // The thread outlives this call, so it gets copies of everything and no reference to
        // parser or address. The clip is split here, before the thread starts.
        thread_ = std::thread([this, port, seconds, exitAfter, host = host.toStdString(),
                               from = address.toStdString(), clip = splitAnnexB(*stream)] {
            // run() also returns early when a step fails, so the exit option applies then too. The
            // quit is queued to the application's thread because this is the worker.
            run(from, host, std::uint16_t(port), int(seconds), clip);
            if (exitAfter)
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        return true;
    }

private:
    // The steps depend on one another: the mirror port comes from the screen's SETUP answer. A
    // failed screen step ends the run, while refused audio is only reported and the pictures go on
    // alone.
    void run(const std::string& from, const std::string& host, std::uint16_t port, int seconds,
             const H264Clip& clip) {
        auto say = [](const char* line) {
            std::printf("stream-back: %s\n", line);
            std::fflush(stdout);
        };
        const std::vector<std::string> sound = encodeAacEld(stereoTone(1000.0, kAudioRate));
        FakeStreamPusher pusher(from);
        if (!pusher.connect(host, port) || !pusher.options()) return say("no RTSP answer");
        const std::optional<std::uint16_t> mirror = pusher.setupScreen();
        if (!mirror || !pusher.openMirror(*mirror)) return say("the screen stream was refused");
        const std::optional<AudioPorts> audio = pusher.setupAudio(std::nullopt);
        if (!audio) say("the audio stream was refused");
        say("streaming");
        // The configuration must precede the first picture, because splitAnnexB() leaves the
        // parameter sets out of the frames.
        pusher.pushPacket(MIRROR_PACKET_SCREEN_CONFIG, clip.config);
        const auto begin = std::chrono::steady_clock::now();
        size_t frame = 0, unit = 0;
        while (!stop_ && std::chrono::steady_clock::now() - begin < std::chrono::seconds(seconds)) {
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            // Picture n is due n/25 s after the start: at 0.1 s pictures 0, 1 and 2 have gone out
            // and 3 waits for 0.12 s. Counting from the start makes up for late wake-ups.
            while (double(frame) / kFramesPerSecond <= elapsed && !clip.frames.empty()) {
                // The clip starts over at pictures 50, 100 and so on, with its configuration sent
                // again first.
                const bool again = frame > 0 && frame % clip.frames.size() == 0;
                if (again) pusher.pushPacket(MIRROR_PACKET_SCREEN_CONFIG, clip.config);
                if (!pusher.pushPacket(MIRROR_PACKET_SCREEN_FRAME,
                                       clip.frames[frame % clip.frames.size()]))
                    return say("the screen stream ended");
                ++frame;
            }
            // Sound follows the same clock, one unit per kEldFrameSamples samples. A failed send
            // is ignored, unlike a failed picture.
            while (audio && !sound.empty() &&
                   double(unit) * kEldFrameSamples / kAudioRate <= elapsed) {
                pusher.sendAudio(audio->data, sound[unit % sound.size()]);
                ++unit;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        say(pusher.teardown(119) ? "ended the screen stream" : "no answer to TEARDOWN");
    }

    std::thread thread_;
    // Written by the destroying thread and read by the worker, hence atomic.
    std::atomic<bool> stop_{false};
};

KAVORA_REGISTER_FAKE_SERVICE(FakeStreamBack);

}  // namespace
}  // namespace kavora::fake
