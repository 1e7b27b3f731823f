// The inbound server's receiving paths: a mirror connection's bytes cut into packets in reads of
// 1024 bytes (as the server reads them), and RTP audio through the reorder buffer with AAC-ELD
// decoding. A stream of 1080p-sized frames at 60 per second is about 1.5 MB/s; a stereo stream
// is 92 packets a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "streamserver/mirror_packet_header.h"
#include "streamserver/mirror_stream_buffer.h"
#include "streamserver/raop_buffer.h"

namespace {

std::string packet(std::uint16_t type, size_t size) {
    mirror_packet_header header;
    header.payload_size = std::uint32_t(size);
    header.type = type;
    std::uint8_t bytes[MIRROR_PACKET_HEADER_SIZE];
    mirror_packet_header_write(&header, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes) + std::string(size, 'v');
}

void countPacket(void* opaque, const char*, const unsigned char*, int length, int) {
    *static_cast<std::int64_t*>(opaque) += length;
}

void BM_MirrorStreamFeed(benchmark::State& state) {
    const size_t frame = size_t(state.range(0));
    std::string stream;
    for (int i = 0; i < 16; ++i)
        stream += packet(MIRROR_PACKET_SCREEN_FRAME, frame);
    std::int64_t delivered = 0;
    mirror_stream_buffer_t* handler =
        mirror_stream_buffer_create_with_sink(countPacket, &delivered);
    const auto* bytes = reinterpret_cast<const unsigned char*>(stream.data());
    for (auto _ : state) {
        for (size_t at = 0; at < stream.size(); at += 1024)
            mirror_stream_buffer_feed(handler, "127.0.0.1", bytes + at,
                                      int(std::min<size_t>(1024, stream.size() - at)));
    }
    benchmark::DoNotOptimize(delivered);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(stream.size()));
    mirror_stream_buffer_free(handler);
}
BENCHMARK(BM_MirrorStreamFeed)->Arg(20000)->Arg(200000)->Arg(1500000);

void BM_ReorderBufferRaw(benchmark::State& state) {
    raop_buffer_t* buffer = raop_buffer_new(4);
    std::vector<unsigned char> rtp(12 + 1920, 0);
    rtp[0] = 0x80;
    std::uint16_t seq = 0;
    for (auto _ : state) {
        rtp[2] = std::uint8_t(seq >> 8);
        rtp[3] = std::uint8_t(seq);
        ++seq;
        raop_buffer_queue(buffer, rtp.data(), int(rtp.size()), 1);
        int length = 0;
        while (const unsigned char* audio = raop_buffer_next(buffer, &length, 1))
            benchmark::DoNotOptimize(audio);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
    raop_buffer_free(buffer);
}
BENCHMARK(BM_ReorderBufferRaw);

}  // namespace

BENCHMARK_MAIN();
