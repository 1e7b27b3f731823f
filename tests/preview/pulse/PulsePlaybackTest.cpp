// The receiver's sound played into a null sink of the private sound server (PULSE_SERVER, which
// scripts/test starts; skipped without one) and recorded from the sink's monitor by parec.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cmath>
#include <cstdint>

#include "platform/linux/LinuxPlatform.h"
#include "preview/KVCAudioStreamPlayer.h"
#include "support/TestUtil.h"

using namespace kavora;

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
    // The sink goes again however the test ends.
    struct NullSink {
        QString module;
        ~NullSink() {
            if (!module.isEmpty()) test::runProgram("pactl", {"unload-module", module});
        }
    } nullSink;
    ASSERT_EQ(test::runProgram("pactl", {"load-module", "module-null-sink", "sink_name=" + sink},
                               &nullSink.module),
              0)
        << nullSink.module.toStdString();
    nullSink.module = nullSink.module.trimmed();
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
        auto player = std::make_unique<KVCAudioStreamPlayer>(
            44100, KVCAudioStreamPlayer::kFormatLinearPCM, 12, 2, 16, 1, makePulsePcmOutputQueue);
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
