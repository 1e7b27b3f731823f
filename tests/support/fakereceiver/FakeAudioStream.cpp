/*
 * Produces audio as a receiver would send it and measures what comes out at the other end. The
 * usual path is stereoTone to encodeAacEld, each unit through rtpPacket, and the packet out by
 * UdpSender; toneLevel then tells how much of the tone is in decoded PCM. Samples are interleaved
 * left and right throughout, so a frame is two values.
 */
#include "fakereceiver/FakeAudioStream.h"

#include <arpa/inet.h>
#include <fdk-aac/aacenc_lib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>

namespace kavora::fake {
namespace {

constexpr int kChannels = 2;

struct Encoder {
    HANDLE_AACENCODER handle = nullptr;
    ~Encoder() {
        // Closes the encoder on every return path of encodeAacEld, also when setUp opened it but a
        // parameter was refused.
        if (handle) aacEncClose(&handle);
    }
};

bool setUp(Encoder& encoder) {
    if (aacEncOpen(&encoder.handle, 0, kChannels) != AACENC_OK) return false;
    const std::pair<AACENC_PARAM, UINT> params[] = {
        {AACENC_AOT, 39},  // AAC-ELD
        {AACENC_GRANULE_LENGTH, kEldFrameSamples},
        {AACENC_SAMPLERATE, kAudioRate},
        {AACENC_CHANNELMODE, MODE_2},
        {AACENC_CHANNELORDER, 1},
        {AACENC_SBR_MODE, 0},
        {AACENC_BITRATE, 96000},
        {AACENC_TRANSMUX, TT_MP4_RAW},
    };
    for (const auto& [param, value] : params)
        if (aacEncoder_SetParam(encoder.handle, param, value) != AACENC_OK) return false;
    // A call without buffers encodes nothing; it makes the library apply the parameters set above,
    // so it has to come after them and before the first real frame.
    return aacEncEncode(encoder.handle, nullptr, nullptr, nullptr, nullptr) == AACENC_OK;
}

}  // namespace

std::vector<std::int16_t> stereoTone(double frequency, int frames, int rate) {
    std::vector<std::int16_t> pcm(static_cast<size_t>(frames) * kChannels);
    for (int i = 0; i < frames; ++i) {
        const double value = 0.5 * std::sin(2.0 * M_PI * frequency * i / rate);
        // Half of full scale leaves headroom. The peak is 0.5 * 32767 = 16383.5, which lround
        // takes to 16384.
        pcm[2 * i] = pcm[2 * i + 1] = static_cast<std::int16_t>(std::lround(value * 32767.0));
    }
    return pcm;
}

std::vector<std::string> encodeAacEld(const std::vector<std::int16_t>& stereoPcm) {
    Encoder encoder;
    if (!setUp(encoder)) return {};
    std::vector<std::string> units;
    const size_t granule = kEldFrameSamples * kChannels;
    // One step is 480 * 2 = 960 values, and an incomplete last step is dropped: 2400 values give
    // steps at 0 and 960, and the last 480 values are not encoded.
    for (size_t at = 0; at + granule <= stereoPcm.size(); at += granule) {
        void* in = const_cast<std::int16_t*>(stereoPcm.data() + at);
        // The buffer size is in bytes (960 * 2 = 1920), while numInSamples below counts values
        // over both channels (960).
        INT inId = IN_AUDIO_DATA, inSize = INT(granule * 2), inElement = 2;
        AACENC_BufDesc input{1, &in, &inId, &inSize, &inElement};
        UCHAR out[4096];
        void* outPtr = out;
        INT outId = OUT_BITSTREAM_DATA, outSize = sizeof out, outElement = 1;
        AACENC_BufDesc output{1, &outPtr, &outId, &outSize, &outElement};
        AACENC_InArgs inArgs{};
        inArgs.numInSamples = INT(granule);
        AACENC_OutArgs outArgs{};
        if (aacEncEncode(encoder.handle, &input, &output, &inArgs, &outArgs) != AACENC_OK)
            return {};
        // The encoder may take a frame and return no bytes yet because of its delay; such a call
        // adds no unit.
        if (outArgs.numOutBytes > 0)
            units.emplace_back(reinterpret_cast<const char*>(out), size_t(outArgs.numOutBytes));
    }
    return units;
}

std::string rtpPacket(std::uint16_t sequence, std::uint32_t timestamp, std::uint32_t ssrc,
                      const std::string& payload, std::uint8_t payloadType) {
    std::string packet(12, '\0');
    // Version 2 in the top two bits; no padding, extension or contributing sources, so the header
    // is exactly 12 bytes.
    packet[0] = char(0x80);
    // The mask keeps the marker bit clear; type 96 becomes 0x60.
    packet[1] = char(payloadType & 0x7f);
    packet[2] = char(sequence >> 8);
    packet[3] = char(sequence);
    for (int i = 0; i < 4; ++i) {
        // Network byte order, highest byte first: the shifts are 24, 16, 8 and 0.
        packet[4 + i] = char(timestamp >> (24 - 8 * i));
        packet[8 + i] = char(ssrc >> (24 - 8 * i));
    }
    return packet + payload;
}

double toneLevel(const std::vector<std::int16_t>& stereoPcm, double frequency, int rate) {
    const size_t frames = stereoPcm.size() / kChannels;
    if (frames == 0) return 0;
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / rate);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double s0 = stereoPcm[2 * i] / 32768.0 + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // A sine of amplitude A over N frames has magnitude A * N / 2, so 2 / N gives A back: about
    // 0.5 for stereoTone. Rounding can push a power near zero below it, and max keeps sqrt from
    // returning NaN.
    return 2.0 * std::sqrt(std::max(power, 0.0)) / double(frames);
}

UdpSender::UdpSender(const std::string& fromAddress) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // The port in local stays 0, so the system picks a free one.
    if (::inet_pton(AF_INET, fromAddress.c_str(), &local.sin_addr) != 1 ||
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd_);
        // Marks the sender as unusable: ok() is false, send() refuses and the destructor does not
        // close the descriptor twice.
        fd_ = -1;
    }
}

UdpSender::~UdpSender() {
    if (fd_ >= 0) ::close(fd_);
}

bool UdpSender::send(const std::string& toAddress, std::uint16_t port,
                     const std::string& datagram) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (fd_ < 0 || ::inet_pton(AF_INET, toAddress.c_str(), &to.sin_addr) != 1) return false;
    return ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
                    sizeof to) == ssize_t(datagram.size());
}

}  // namespace kavora::fake
