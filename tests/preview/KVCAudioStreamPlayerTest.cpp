#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/linux/LinuxPlatform.h"
#include "preview/KVCAudioStreamPlayer.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// An output that records what it is asked and gives buffers back when the test says so.
struct OutputLog {
    std::mutex lock;
    std::vector<std::pair<int, qsizetype>> enqueued;  // buffer index, bytes
    int starts = 0;
    int pauses = 0;
    int stops = 0;
    PcmOutputQueue::BufferDone done;
};

class FakeOutput final : public PcmOutputQueue {
public:
    explicit FakeOutput(std::shared_ptr<OutputLog> log) : log_(std::move(log)) {}
    bool start() override {
        std::lock_guard<std::mutex> guard(log_->lock);
        ++log_->starts;
        return true;
    }
    void pause() override {
        std::lock_guard<std::mutex> guard(log_->lock);
        ++log_->pauses;
    }
    void stop() override {
        std::lock_guard<std::mutex> guard(log_->lock);
        ++log_->stops;
    }
    bool enqueue(int index, const QByteArray& bytes) override {
        std::lock_guard<std::mutex> guard(log_->lock);
        log_->enqueued.emplace_back(index, bytes.size());
        return true;
    }
    void setVolume(double) override {}

private:
    std::shared_ptr<OutputLog> log_;
};

MakePcmOutputQueue fakeOutputs(std::shared_ptr<OutputLog> log) {
    return [log](const PcmOutputFormat&, PcmOutputQueue::BufferDone done, QString*) {
        log->done = std::move(done);
        return std::make_unique<FakeOutput>(log);
    };
}

std::unique_ptr<KVCAudioStreamPlayer> makePlayer(const MakePcmOutputQueue& make) {
    return std::make_unique<KVCAudioStreamPlayer>(44100, KVCAudioStreamPlayer::kFormatLinearPCM, 12,
                                                  2, 16, 1, make);
}

}  // namespace

TEST(KVCAudioStreamPlayer, ThreeBuffersThenTheListWaits) {
    auto log = std::make_shared<OutputLog>();
    auto player = makePlayer(fakeOutputs(log));
    for (int i = 0; i < 4; ++i)
        player->play(QByteArray(1000 + i, '\x01'));
    player->flushQueue();
    {
        std::lock_guard<std::mutex> guard(log->lock);
        EXPECT_EQ(log->starts, 1);
        ASSERT_EQ(log->enqueued.size(), 3u);
        EXPECT_EQ(log->enqueued[0], std::make_pair(0, qsizetype(1000)));
        EXPECT_EQ(log->enqueued[1], std::make_pair(1, qsizetype(1001)));
        EXPECT_EQ(log->enqueued[2], std::make_pair(2, qsizetype(1002)));
    }
    EXPECT_EQ(player->cachedCount(), 1);

    log->done(1);  // a buffer comes back: the waiting chunk goes into it
    player->flushQueue();
    {
        std::lock_guard<std::mutex> guard(log->lock);
        ASSERT_EQ(log->enqueued.size(), 4u);
        EXPECT_EQ(log->enqueued[3], std::make_pair(1, qsizetype(1003)));
    }
    EXPECT_EQ(player->cachedCount(), 0);

    // Buffers that come back to an empty list lower the count: the next chunk goes in directly.
    log->done(0);
    player->flushQueue();
    EXPECT_EQ(player->enqueuedCount(), 2);
    player->play(QByteArray(10, '\x02'));
    player->flushQueue();
    std::lock_guard<std::mutex> guard(log->lock);
    ASSERT_EQ(log->enqueued.size(), 5u);
    EXPECT_EQ(log->enqueued[4], std::make_pair(0, qsizetype(10)));
}

TEST(KVCAudioStreamPlayer, ChunksLargerThanABufferAreSplit) {
    auto log = std::make_shared<OutputLog>();
    auto player = makePlayer(fakeOutputs(log));
    player->play(QByteArray(2 * KVCAudioStreamPlayer::kBufferSize + 100, '\x03'));
    player->flushQueue();
    std::lock_guard<std::mutex> guard(log->lock);
    ASSERT_EQ(log->enqueued.size(), 3u);
    EXPECT_EQ(log->enqueued[0].second, KVCAudioStreamPlayer::kBufferSize);
    EXPECT_EQ(log->enqueued[1].second, KVCAudioStreamPlayer::kBufferSize);
    EXPECT_EQ(log->enqueued[2].second, 100);
}

TEST(KVCAudioStreamPlayer, PauseThenPlayStartsAgainAndStopForgetsTheOutput) {
    auto log = std::make_shared<OutputLog>();
    auto player = makePlayer(fakeOutputs(log));
    player->pause();  // not playing yet: nothing
    player->play(QByteArray(10, '\x01'));
    player->flushQueue();
    EXPECT_TRUE(player->isPlaying());
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    player->play(QByteArray(10, '\x01'));
    player->flushQueue();
    EXPECT_TRUE(player->isPlaying());
    player->stop();
    player->stop();  // harmless
    player->play(QByteArray(10, '\x01'));
    player->flushQueue();
    std::lock_guard<std::mutex> guard(log->lock);
    EXPECT_EQ(log->starts, 2);
    EXPECT_EQ(log->pauses, 1);
    EXPECT_EQ(log->stops, 1);
    EXPECT_EQ(log->enqueued.size(), 2u) << "nothing after the stop";
}

TEST(KVCAudioStreamPlayer, WithoutAnOutputItPlaysNothing) {
    const MakePcmOutputQueue failing = [](const PcmOutputFormat&, PcmOutputQueue::BufferDone,
                                          QString* error) -> std::unique_ptr<PcmOutputQueue> {
        *error = QStringLiteral("no server");
        return nullptr;
    };
    for (const MakePcmOutputQueue& make : {failing, MakePcmOutputQueue()}) {
        auto player = makePlayer(make);
        EXPECT_EQ(player->format().bytesPerFrame, 4u);
        EXPECT_EQ(player->format().bytesPerPacket, 4u);
        player->play(QByteArray(100, '\x01'));
        player->pause();
        player->stop();  // a player whose set-up failed: nothing happens
        player->flushQueue();
        EXPECT_FALSE(player->isPlaying());
    }
}

namespace {

// The strength of one frequency in 16-bit stereo (left channel), by Goertzel's recurrence,
// relative to the signal's power.
double toneShare(const QByteArray& pcm, double frequency, int rate) {
    const auto* samples = reinterpret_cast<const std::int16_t*>(pcm.constData());
    const qsizetype frames = pcm.size() / 4;
    const double w = 2 * M_PI * frequency / rate;
    double s1 = 0, s2 = 0, energy = 0;
    for (qsizetype i = 0; i < frames; ++i) {
        const double x = samples[2 * i] / 32768.0;
        energy += x * x;
        const double s = x + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    if (energy <= 0 || frames == 0) return 0;
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    return 2 * power / (double(frames) * energy);
}

}  // namespace

// A tone played into a null sink of the private sound server, recorded from its monitor by
// parec.
TEST(KVCAudioStreamPlayerPulse, ATonePlayedIsRecordedFromTheSink) {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        GTEST_SKIP() << "no PULSE_SERVER: scripts/test starts a private sound server";
    const QString sink =
        QStringLiteral("kavora_preview_tone_%1").arg(QCoreApplication::applicationPid());
    QString module;
    ASSERT_EQ(test::runProgram("pactl", {"load-module", "module-null-sink", "sink_name=" + sink},
                               &module),
              0)
        << module.toStdString();
    qputenv("PULSE_SINK", sink.toUtf8());  // the player's default output, for this process

    test::TempDir dir;
    const QString recording = dir.file("recorded.raw");
    const auto recordedSize = [&] { return QFileInfo(recording).size(); };
    QProcess parec;
    parec.setStandardOutputFile(recording);
    parec.start("parec", {"-d", sink + ".monitor", "--raw", "--format=s16le", "--rate=44100",
                          "--channels=2", "--latency-msec=50"});
    ASSERT_TRUE(parec.waitForStarted(10000));
    // The monitor gives silence while nothing plays: recording runs once the file grows.
    ASSERT_TRUE(test::waitUntil([&] { return recordedSize() > 0; }, 20000));

    constexpr int kRate = 44100;
    constexpr double kTone = 1000;
    QByteArray tone;
    for (int i = 0; i < kRate; ++i) {  // one second; chunks of various sizes, some too large
        const auto v = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * kTone * i / kRate));
        tone.append(reinterpret_cast<const char*>(&v), 2)
            .append(reinterpret_cast<const char*>(&v), 2);
    }
    {
        auto player = makePlayer(makePulsePcmOutputQueue);
        qsizetype at = 0;
        for (int chunk : {4096, 30000, 8192, 50000}) {  // two are larger than a buffer
            player->play(tone.mid(at, chunk));
            at += chunk;
        }
        for (; at < tone.size(); at += 16384) {
            player->play(tone.mid(at, 16384));
            test::spin(60);
        }
        // The sound is taken at the pace of playback; the recording follows it.
        const qint64 before = recordedSize();
        EXPECT_TRUE(test::waitUntil([&] { return recordedSize() > before + tone.size(); }, 20000));
        player->stop();
    }
    parec.terminate();
    parec.waitForFinished(5000);
    test::runProgram("pactl", {"unload-module", module.trimmed()});
    qunsetenv("PULSE_SINK");

    QFile file(recording);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray recorded = file.readAll();
    ASSERT_GT(recorded.size(), kRate * 4 / 2) << "at least half a second recorded";
    // Strip the silence around the tone, then look for it.
    const auto* s = reinterpret_cast<const std::int16_t*>(recorded.constData());
    qsizetype first = 0, last = recorded.size() / 4;
    while (first < last && std::abs(s[2 * first]) < 1000)
        ++first;
    while (last > first && std::abs(s[2 * (last - 1)]) < 1000)
        --last;
    const QByteArray heard = recorded.mid(first * 4, (last - first) * 4);
    ASSERT_GT(heard.size(), kRate * 4 / 2) << "the tone lasts more than half a second";
    EXPECT_GT(toneShare(heard, kTone, kRate), 0.8);
    EXPECT_LT(toneShare(heard, 1500, kRate), 0.05);
}
