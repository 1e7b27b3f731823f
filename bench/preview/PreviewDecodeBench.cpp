// The stream thread's work for the receiver's screen, on a 1280x720 clip made by ffmpeg: the
// splitter alone (bytes per second), then splitting, decoding and the conversion to BGRA per
// picture, beside libavcodec's decode alone. The preview keeps up when a picture takes well
// under a frame's time (33 ms at 30 frames per second).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <vector>

#include "platform/linux/LinuxPlatform.h"
#include "preview/H264DecoderBuffer.h"

namespace {

struct Clip {
    QByteArray stream;
    std::vector<QByteArray> pictures;  // one access unit each
    QByteArray sps, pps;
};

const Clip& clip() {
    static const Clip made = [] {
        Clip c;
        QTemporaryDir dir;
        const QString path = dir.filePath("clip.h264");
        QProcess ffmpeg;
        ffmpeg.start(
            "ffmpeg",
            {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30", "-frames:v",
             "90", "-c:v", "libx264", "-preset", "veryfast", "-bf", "0", "-g", "30", "-y", path});
        ffmpeg.waitForFinished(120000);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return c;
        c.stream = file.readAll();
        // Cut at every access unit: the groups the splitter hands on, with the parameter sets.
        struct Cutter : kavora::H264DecoderBufferDelegate {
            Clip* clip;
            void decoderBuffer(kavora::H264DecoderBuffer*, const QByteArray& data,
                               std::int32_t type) override {
                if (type == 7) clip->sps = data.mid(4);
                if (type == 8) clip->pps = data.mid(4);
                if (type == 1 || type == 5) clip->pictures.push_back(data);
            }
        } cutter;
        cutter.clip = &c;
        kavora::H264DecoderBuffer splitter;
        splitter.setDelegate(&cutter);
        // The whole stream in one push makes one group; cut it at each picture's first slice
        // instead, as the receiver's buffers come.
        qsizetype at = 0;
        const QByteArray code("\x00\x00\x00\x01", 4);
        std::vector<qsizetype> starts;
        while ((at = c.stream.indexOf(code, at)) >= 0) {
            const char type = c.stream[at + 4] & 0x1F;
            if (type == 7 || type == 1) starts.push_back(at);
            at += 4;
        }
        starts.push_back(c.stream.size());
        for (size_t i = 0; i + 1 < starts.size(); ++i) {
            const QByteArray unit = c.stream.mid(starts[i], starts[i + 1] - starts[i]);
            splitter.pushNotFirstFrameData(reinterpret_cast<const std::uint8_t*>(unit.constData()),
                                           static_cast<std::int32_t>(unit.size()));
        }
        return c;
    }();
    return made;
}

struct Null : kavora::H264DecoderBufferDelegate {
    void decoderBuffer(kavora::H264DecoderBuffer*, const QByteArray& data, std::int32_t) override {
        benchmark::DoNotOptimize(data.constData());
    }
};

void BM_Splitter(benchmark::State& state) {
    const Clip& c = clip();
    Null null;
    kavora::H264DecoderBuffer splitter;
    splitter.setDelegate(&null);
    for (auto _ : state)
        splitter.pushNotFirstFrameData(reinterpret_cast<const std::uint8_t*>(c.stream.constData()),
                                       static_cast<std::int32_t>(c.stream.size()));
    state.SetBytesProcessed(state.iterations() * c.stream.size());
}
BENCHMARK(BM_Splitter)->Unit(benchmark::kMillisecond);

void decodeClip(benchmark::State& state, bool toBgra) {
    const Clip& c = clip();
    if (c.pictures.empty()) {
        state.SkipWithError("ffmpeg made no clip");
        return;
    }
    std::vector<std::uint8_t> bgra(1280 * 720 * 4);
    std::int64_t pictures = 0;
    for (auto _ : state) {
        QString error;
        std::unique_ptr<kavora::VideoDecoder> session =
            kavora::makeH264VideoDecoder(c.sps, c.pps, &error);
        if (!session) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        for (const QByteArray& picture : c.pictures) {
            auto decoded =
                session->decode(reinterpret_cast<const std::uint8_t*>(picture.constData()),
                                static_cast<std::size_t>(picture.size()), &error);
            if (decoded && toBgra) session->convertToBgra(*decoded, bgra.data(), 1280 * 4, &error);
            ++pictures;
        }
    }
    state.counters["pictures/s"] =
        benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}

void BM_DecodeOnly(benchmark::State& state) {
    decodeClip(state, false);
}
void BM_DecodeAndBgra(benchmark::State& state) {
    decodeClip(state, true);
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndBgra)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
