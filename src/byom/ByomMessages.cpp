#include "byom/ByomMessages.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "byom/KVLog.h"

namespace kavora {

namespace {

constexpr char kTag[] = "ByomApi_70";

struct JsonDelete {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using Json = std::unique_ptr<cJSON, JsonDelete>;

std::string printed(const cJSON* json) {
    char* text = cJSON_Print(json);
    if (!text) return {};
    std::string out(text);
    cJSON_free(text);
    return out;
}

}  // namespace

const char* byomCommandName(std::int32_t code) {
    switch (code) {
        case kByomCameraStart:
            return "byom_tx_camera_start";
        case kByomCameraStop:
            return "byom_tx_camera_stop";
        case kByomMicStart:
            return "byom_tx_mic_start";
        case kByomMicStop:
            return "byom_tx_mic_stop";
        case kByomRequest:
            return "byom_tx_request";
        case kByomGetServerInfo:
            return "byom_tx_get_serverinfo";
        case kByomQuit:
            return "byom_tx_quit";
        default:
            return nullptr;
    }
}

std::string byomCommandBody(std::int32_t code, const ByomCameraParams& camera,
                            const ByomMicParams& mic) {
    const char* name = byomCommandName(code);
    if (!name) return {};
    Json body(cJSON_CreateObject());
    cJSON_AddStringToObject(body.get(), "byom_tx_command", name);
    if (code == kByomCameraStart) {
        cJSON_AddStringToObject(body.get(), "byom_tx_fmt", "byom_tx_fmt_h264");
        cJSON_AddNumberToObject(body.get(), "byom_tx_width", camera.width);
        cJSON_AddNumberToObject(body.get(), "byom_tx_height", camera.height);
        cJSON_AddNumberToObject(body.get(), "byom_tx_fps", camera.fps);
    } else if (code == kByomMicStart) {
        cJSON_AddNumberToObject(body.get(), "byom_tx_sample", mic.sampleRate);
        cJSON_AddNumberToObject(body.get(), "byom_tx_channel", mic.channels);
        cJSON_AddStringToObject(body.get(), "byom_tx_fmt", "byom_tx_fmt_pcm");
    }
    return printed(body.get());
}

std::optional<std::string> byomSetupRequest(const std::string& ip, std::int32_t cseq,
                                            std::int32_t code, const std::string& body) {
    char text[kByomBufferSize] = {};
    const int length = std::snprintf(
        text, sizeof text,
        "SETUP rtsp://%s RTSP/1.0\r\nCSeq: %d\r\nVersion: %d\r\nCommand: %d\r\n"
        "Content-Length: %d\r\n\r\n%s",
        ip.c_str(), cseq, kByomProtocolVersion, code, static_cast<int>(body.size()), body.c_str());
    // A cut request would announce more body than it carries.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) return std::nullopt;
    return std::string(text, static_cast<std::size_t>(length));
}

std::string byomHeartbeatRequest(const std::string& ip, std::int32_t cseq) {
    char text[kByomBufferSize] = {};
    const int length = std::snprintf(text, sizeof text,
                                     "OPTIONS rtsp://%s RTSP/1.0\r\nCSeq: %d\r\nVersion: %d\r\n"
                                     "Content-Length: 0\r\n\r\n",
                                     ip.c_str(), cseq, kByomProtocolVersion);
    return std::string(text, std::min<std::size_t>(length < 0 ? 0 : length, sizeof text - 1));
}

void parseByomReply(const char* text, std::size_t length, ByomReplyValues& values,
                    int queueLength) {
    if (!text || length == 0) return;
    const std::string reply(text, strnlen(text, length));
    const std::size_t end = reply.find("\r\n\r\n");
    const std::string body = end == std::string::npos ? std::string() : reply.substr(end + 4);
    long bodyLength = 0;
    const std::size_t header = reply.find("Content-Length: ");
    if (header != std::string::npos)
        bodyLength = std::strtol(reply.c_str() + header + 16, nullptr, 10);
    BYOM_LOG_ERROR(kTag,
                   "ByomParseResult\xEF\xBC\x9A [quene=%d] [allowed=%d][cameravalible=%d]"
                   "[bodylen=%ld][%s]",
                   queueLength, values.allowed, values.available, bodyLength, reply.c_str());
    if (bodyLength <= 0) return;

    Json json(cJSON_Parse(body.c_str()));
    if (!json) {
        BYOM_LOG_ERROR(kTag, "Json parse error!!");
        return;
    }
    if (!cJSON_IsObject(json.get())) return;
    // cJSON_GetObjectItem matches keys without regard to case.
    const cJSON* command = cJSON_GetObjectItem(json.get(), "byom_rx_command");
    if (cJSON_IsString(command) && command->valuestring) {
        BYOM_LOG_ERROR(kTag, "value [%s] =  [%s]", command->string, command->valuestring);
        if (std::strcmp(command->valuestring, "byom_rx_allow") == 0) {
            values.allowed = 1;
        } else if (std::strcmp(command->valuestring, "byom_rx_deny") == 0) {
            BYOM_LOG_ERROR(kTag, "==============here enter  byom_deny======");
            values.allowed = 0;
        }
    }
    const cJSON* available = cJSON_GetObjectItem(json.get(), "byom_tx_avalible");
    if (cJSON_IsNumber(available)) {
        values.available = available->valuedouble != 0 ? 1 : 0;
    } else if (cJSON_IsString(available) && available->valuestring) {
        const long value = std::strtol(available->valuestring, nullptr, 10);
        values.available = static_cast<std::int32_t>(value);
        BYOM_LOG_ERROR(kTag, "value [%s] =  [%s] valiable=[%d]", available->string,
                       available->valuestring, values.available);
    } else if (available) {
        BYOM_LOG_ERROR(kTag, "Json unknown type!![%s]", body.c_str());
    }
}

}  // namespace kavora
