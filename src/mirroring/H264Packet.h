#pragma once
// One payload of the mirror stream in Annex-B form: every NAL unit behind 00 00 00 01.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace kavora {

struct EncodedSample;

class H264Packet {
public:
    H264Packet() = default;
    // The sample's frame in Annex-B form (packetizeAVC).
    explicit H264Packet(const EncodedSample& sample);

    // NAL units behind 4-byte big-endian lengths -> Annex-B. Stops at a length that would run
    // past the end; what was converted before stays.
    void packetizeAVC(const std::uint8_t* bytes, std::size_t length);
    // The codec configuration: 00 00 00 01 SPS 00 00 00 01 PPS; empty when either is missing.
    void packetizeSPS_PPS(const QByteArray& sps, const QByteArray& pps);

    const QByteArray& data() const { return data_; }

private:
    QByteArray data_;
};

}  // namespace kavora
