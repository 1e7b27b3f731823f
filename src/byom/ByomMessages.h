#pragma once
// The wire texts of the first camera-control protocol: RTSP-style "SETUP" requests with a JSON
// body (in the JSON library's formatted layout: tab-indented members, no newline after the
// closing brace), "OPTIONS" heartbeats, and what a receiver's reply says about permission and
// camera availability.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kavora {

// Command codes of the first protocol.
enum ByomCommand : std::int32_t {
    kByomCameraStart = 1,
    kByomCameraStop = 2,
    kByomMicStart = 4,
    kByomMicStop = 8,
    kByomRequest = 16,
    kByomGetServerInfo = 32,
    kByomQuit = 64,
};

inline constexpr int kByomProtocolVersion = 20240315;
// Requests and replies fit this buffer with their terminating zero.
inline constexpr std::size_t kByomBufferSize = 2048;

struct ByomCameraParams {
    std::int32_t width = 0, height = 0, fps = 0;
};
struct ByomMicParams {
    std::int32_t sampleRate = 0, channels = 0;
};

// The "byom_tx_command" value of a code, or null for a code outside the table.
const char* byomCommandName(std::int32_t code);
// The JSON body of a code (empty for a code outside the table).
std::string byomCommandBody(std::int32_t code, const ByomCameraParams& camera,
                            const ByomMicParams& mic);
// The whole request, or none when it would not fit kByomBufferSize - 1 bytes.
std::optional<std::string> byomSetupRequest(const std::string& ip, std::int32_t cseq,
                                            std::int32_t code, const std::string& body);
std::string byomHeartbeatRequest(const std::string& ip, std::int32_t cseq);

// What a reply says; each value is left as it was when the reply does not say it.
struct ByomReplyValues {
    std::int32_t allowed;
    std::int32_t available;
};
// The body follows the first "\r\n\r\n"; it is read as JSON only when the integer after the
// first "Content-Length: " is above 0. "byom_rx_command" (key in any case) "byom_rx_allow" or
// "byom_rx_deny" sets allowed to 1 or 0; "byom_tx_avalible" as a number sets available to 1
// when not 0, else 0, and as a string to the integer it begins with. Logs what it reads to the
// bridge log; queueLength only goes into that line.
void parseByomReply(const char* text, std::size_t length, ByomReplyValues& values, int queueLength);

}  // namespace kavora
