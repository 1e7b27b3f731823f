// kavora-mirror-bench: casts a rectangle of an X screen to the fake receiver's mirror sink for a
// while and prints what it cost: frames, CPU time per frame, bit rate and the latency from grab to
// socket (p50 and p99, to the completed write) and from send to arrival. Run by bench/run-mirror
// next to ffmpeg's x11grab; --h264 keeps what the receiver got, for counting decodable frames.
#include <sys/resource.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "app/PlatformServices.h"
#include "core/NetworkPorts.h"
#include "fakereceiver/FakeMirrorSink.h"
#include "mirroring/EncoderSettings.h"
#include "mirroring/VideoDisplaySession.h"
#include "streamserver/mirror_packet_header.h"

using namespace kavora;

namespace {
// Sums user and system time over every thread of the process. The fake receiver runs in this same
// process, so its work is part of the CPU time per frame too.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
// On Linux ru_maxrss is in kilobytes and is a high-water mark: it covers the whole life of the
// process, warm-up included, and never falls.
long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"display", "X display.", "name", ":0"},
                       {"width", "Capture width.", "px", "1920"},
                       {"height", "Capture height.", "px", "1080"},
                       {"fps", "Frame rate.", "n", "20"},
                       {"seconds", "Measured time.", "s", "10"},
                       {"warmup", "Time before measuring.", "s", "2"},
                       {"h264", "Where the receiver keeps the stream.", "path"},
                       {"threads", "Encoder threads (0: the project's default).", "n", "0"}});
    parser.process(app);
    const int width = parser.value("width").toInt(), height = parser.value("height").toInt();
    const int fps = parser.value("fps").toInt();

    fake::FakeMirrorSink sink;
    fake::FakeMirrorSink::Options options;
    options.h264Path = parser.value("h264");
    QString error;
    if (!sink.listen(options, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The sink has a port to give only once listen has succeeded, and the port has to be in place
    // before the session that casts to it is made.
    NetworkPorts::current().mirrorStream = sink.port();
    auto device = std::make_shared<Device>();
    device->setMHostIp("127.0.0.1");
    VideoSessionEnvironment env =
        PlatformServices::linuxDesktop(parser.value("display")).cast.video;
    // Replaces the desktop's own rectangle with a fixed one at the screen's top left corner, so
    // --width and --height alone decide what is captured.
    env.mainScreenRect = [=] { return std::optional<QRect>(QRect(0, 0, width, height)); };
    if (const int threads = parser.value("threads").toInt(); threads > 0) {
        // The capture copies the old factory before the assignment replaces it; a lambda that
        // called env.makeEncoder itself would call itself without end. config comes by value, so
        // only the thread count differs from what the session asked for.
        env.makeEncoder = [make = env.makeEncoder, threads](VideoEncoderConfig config) {
            config.threads = threads;
            return make(config);
        };
    }
    VideoDisplaySession session(device, env);
    const QSize encoded = session.encodedSize();
    // The frame rate as the receiver would ask for it, at the size already chosen.
    session.changeEncoderAttributeRelated(
        {.idrReq = {},
         .idrInterval = {},
         .size = checkedEncoderSize(encoded.width(), encoded.height(), fps, 0)});
    int status = 0;
    // Any report ends the event loop early instead of waiting out the run. The callback is set
    // before the start, so a failure during the start is kept in status and checked after the
    // loop.
    session.setMonitorCallback([&](std::int32_t s) {
        status = s;
        app.quit();
    });
    session.startMrror();

    // Running totals at one moment. Results are differences between two marks, which leaves the
    // warm-up out: 40 frames sent at the start mark and 240 at the end mark count as 200.
    struct Mark {
        double cpu;
        std::uint64_t sent, bytes, latencyUs, packets;
        qint64 wallMs;
        std::vector<std::uint64_t> toSocket;
    } start{};
    QElapsedTimer wall;
    wall.start();
    auto mark = [&] {
        const auto& s = session.captureStats();
        return Mark{cpuSeconds(),
                    s.framesSent.load(),
                    s.bytesSent.load(),
                    s.grabToSendUsTotal.load(),
                    sink.packets().size(),
                    wall.elapsed(),
                    session.grabToSocketLatency().counts()};
    };
    const int warmupMs = int(parser.value("warmup").toDouble() * 1000);
    const int runMs = int(parser.value("seconds").toDouble() * 1000);
    // Both timers count from here, so with the defaults the marks fall near 2000 ms and 12000 ms.
    // A late timer does no harm, because each mark records the wall time it was taken at.
    QTimer::singleShot(warmupMs, [&] { start = mark(); });
    QTimer::singleShot(warmupMs + runMs, [&] { app.quit(); });
    app.exec();
    // Taken before stopMirror, so that the cost of shutting down is not charged to the frames.
    const Mark end = mark();
    session.stopMirror();
    // Every frame sent reaches the receiver's file before it is counted.
    QElapsedTimer stopping;
    stopping.start();
    // app.exec() has returned, so events must be pumped by hand for the session to finish
    // stopping; after 5 seconds the wait is given up.
    while (session.isBusy() && stopping.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(300);
    // Also protects the arithmetic below: frames is an unsigned difference and then a divisor, so
    // it must be above zero.
    if (status != 0 || end.sent <= start.sent) {
        std::fprintf(stderr, "the cast did not run (status %d)\n", status);
        return 1;
    }
    const double seconds = double(end.wallMs - start.wallMs) / 1000.0;
    const std::uint64_t frames = end.sent - start.sent;
    const auto packets = sink.packets();
    double arrival = 0;
    std::size_t counted = 0, received = 0, receivedTotal = 0;
    // The comparison adds 0 or 1. This total leaves out configuration packets but spans the whole
    // run, warm-up and shutdown included, unlike received, which covers only the measured part.
    for (const auto& packet : packets)
        receivedTotal += packet.type != MIRROR_PACKET_SCREEN_CONFIG;
    for (std::size_t i = start.packets; i < std::min<std::size_t>(end.packets, packets.size());
         ++i) {
        // The mean delay takes in configuration packets as well, which is why counted and received
        // are kept apart.
        arrival += double(packets[i].arrivalMs) - double(packets[i].sendMs);
        ++counted;
        received += packets[i].type != MIRROR_PACKET_SCREEN_CONFIG;
    }
    const auto& stats = session.captureStats();
    // Rates come from the marks: 2,500,000 bytes in 10 s print as 2000 kbit/s. The percentiles
    // compare the histogram counts of the two marks, while repeated and dropped are totals since
    // the session began.
    std::printf(
        "encoded=%dx%d frames=%llu fps=%.1f cpu_ms_per_frame=%.2f kbit_s=%.0f "
        "handoff_ms=%.2f grab_to_socket_p50_ms=%.1f grab_to_socket_p99_ms=%.1f "
        "send_to_arrival_ms=%.2f repeated=%llu dropped=%llu received=%llu received_total=%llu "
        "encoder=%s peak_rss_kb=%ld\n",
        encoded.width(), encoded.height(), (unsigned long long)frames, double(frames) / seconds,
        (end.cpu - start.cpu) * 1000.0 / double(frames),
        double(end.bytes - start.bytes) * 8.0 / seconds / 1000.0,
        double(end.latencyUs - start.latencyUs) / 1000.0 / double(frames),
        double(LatencyHistogram::percentileUs(start.toSocket, end.toSocket, 50)) / 1000.0,
        double(LatencyHistogram::percentileUs(start.toSocket, end.toSocket, 99)) / 1000.0,
        counted ? arrival / double(counted) : 0.0, (unsigned long long)stats.framesRepeated.load(),
        (unsigned long long)stats.framesDropped.load(), (unsigned long long)received,
        (unsigned long long)receivedTotal, qPrintable(session.encoderName()), peakRssKb());
    return 0;
}
