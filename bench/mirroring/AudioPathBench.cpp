// The mirrored-audio path runs on the main thread, so one datagram's work (conversion and the
// granules it completes) must take a small part of the 10 ms it carries.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "mirroring/FdkAACEncoder.h"
#include "mirroring/KVAudioResampleHandle.h"

namespace {

struct Discard : kavora::FdkAACEncoderDelegate {
    std::size_t bytes = 0;
    void gotAACEncodedData(const QByteArray& frame) override { bytes += std::size_t(frame.size()); }
};

// 441 frames of float stereo (10 ms), as the virtual device sends them.
QByteArray toneDatagram() {
    std::vector<float> samples;
    for (int i = 0; i < 441; ++i) {
        const float v = float(0.5 * std::sin(2 * M_PI * 1000 * i / 44100.0));
        samples.push_back(v);
        samples.push_back(v);
    }
    return QByteArray(reinterpret_cast<const char*>(samples.data()),
                      qsizetype(samples.size() * sizeof(float)));
}

void BM_ConvertAndEncodeOneDatagram(benchmark::State& state) {
    kavora::KVAudioResampleHandle converter;
    converter.initWithInputSampleRate(44100, 2, 32, kavora::KVAudioResampleHandle::kFormatFloat,
                                      44100, 2, 16, kavora::KVAudioResampleHandle::kFormatInteger);
    kavora::FdkAACEncoder encoder;
    Discard sink;
    encoder.setDelegate(&sink);
    const QByteArray datagram = toneDatagram();
    for (auto _ : state)
        encoder.encode(*converter.resamplePCMData3(datagram));
    benchmark::DoNotOptimize(sink.bytes);
}
BENCHMARK(BM_ConvertAndEncodeOneDatagram)->Unit(benchmark::kMicrosecond);

void BM_ResampleMicrophone10ms(benchmark::State& state) {
    kavora::KVAudioResampleHandle converter;
    converter.initWithInputSampleRate(22050, 1, 16, kavora::KVAudioResampleHandle::kFormatInteger,
                                      44100, 2, 32, kavora::KVAudioResampleHandle::kFormatFloat);
    const QByteArray input(2 * 220, '\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.resamplePCMData2(input));
}
BENCHMARK(BM_ResampleMicrophone10ms)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
