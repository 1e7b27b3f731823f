#pragma once
// Mirror-stream packets as a receiver writes them, and a recorder of the packets that reach
// video_process_data.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "streamserver/raop_callbacks.h"

namespace kavora::test {

// The 128-byte header announcing `announced` payload bytes of `type`, then the payload.
std::string mirrorPacket(std::uint16_t type, const std::string& payload);
std::string mirrorHeader(std::uint16_t type, std::uint32_t announced);
// A payload of length bytes that differs from every other seed's.
std::string patternPayload(size_t length, unsigned seed);

struct ReceivedPacket {
    std::string sender;
    std::string payload;
    int type = 0;
};

// A callback record whose video_process_data records every packet (from any thread).
class PacketRecorder {
public:
    PacketRecorder();
    const raop_callbacks_t* callbacks() const { return &callbacks_; }
    std::vector<ReceivedPacket> packets() const;
    size_t count() const;
    bool waitForCount(size_t count, int timeoutMs = 5000) const;

private:
    static void record(const char* sender, const unsigned char* data, int length, int type);
    raop_callbacks_t callbacks_{};
};

}  // namespace kavora::test
