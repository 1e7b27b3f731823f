#pragma once
// An H.264 decoding session for one pair of parameter sets: each call takes the NAL units of one
// picture, each behind its 4-byte big-endian length, and gives out that picture before it returns
// (one decoding thread, no frame delay). One thread at a time.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace kavora {

// One decoded picture, in the decoder's own pixel format.
class DecodedPicture {
public:
    virtual ~DecodedPicture() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The planes back to back without padding (Y, U, V for 4:2:0), as a raw-video file holds
    // them; what checks of the decode compare.
    virtual QByteArray packedPlanes() const = 0;
};

class VideoDecoder {
public:
    virtual ~VideoDecoder() = default;
    // The picture of these units, or none: then *error says why, or is empty when the decoder
    // gave no picture for them (a parameter set, a picture it could not make).
    virtual std::shared_ptr<const DecodedPicture> decode(const std::uint8_t* data,
                                                         std::size_t length, QString* error) = 0;
    // Writes the picture as 32-bit BGRA at its own size into dst (stride bytes a line).
    virtual bool convertToBgra(const DecodedPicture& picture, std::uint8_t* dst, int stride,
                               QString* error) = 0;
};

// Opens a session for the stream of these parameter sets (units without start code or
// length); none, with the reason in *error, when they cannot make one.
using MakeVideoDecoder = std::function<std::unique_ptr<VideoDecoder>(
    const QByteArray& sps, const QByteArray& pps, QString* error)>;

}  // namespace kavora
