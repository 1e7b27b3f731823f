// The first camera-control protocol's texts: request layout, JSON bodies byte for byte, and what
// a reply's permission and availability members do.
#include "byom/ByomMessages.h"

#include <gtest/gtest.h>

#include <string>

namespace kavora {
namespace {

TEST(ByomMessages, BodiesInTheFormattedLayout) {
    const ByomCameraParams camera{1280, 720, 30};
    const ByomMicParams mic{44100, 1};
    struct Case {
        std::int32_t code;
        const char* body;
    };
    const Case cases[] = {
        {kByomCameraStart,
         "{\n\t\"byom_tx_command\":\t\"byom_tx_camera_start\",\n\t\"byom_tx_fmt\":\t"
         "\"byom_tx_fmt_h264\",\n\t\"byom_tx_width\":\t1280,\n\t\"byom_tx_height\":\t720,\n\t"
         "\"byom_tx_fps\":\t30\n}"},
        {kByomMicStart,
         "{\n\t\"byom_tx_command\":\t\"byom_tx_mic_start\",\n\t\"byom_tx_sample\":\t44100,\n\t"
         "\"byom_tx_channel\":\t1,\n\t\"byom_tx_fmt\":\t\"byom_tx_fmt_pcm\"\n}"},
        {kByomCameraStop, "{\n\t\"byom_tx_command\":\t\"byom_tx_camera_stop\"\n}"},
        {kByomMicStop, "{\n\t\"byom_tx_command\":\t\"byom_tx_mic_stop\"\n}"},
        {kByomRequest, "{\n\t\"byom_tx_command\":\t\"byom_tx_request\"\n}"},
        {kByomGetServerInfo, "{\n\t\"byom_tx_command\":\t\"byom_tx_get_serverinfo\"\n}"},
        {kByomQuit, "{\n\t\"byom_tx_command\":\t\"byom_tx_quit\"\n}"},
        {3, ""},  // outside the table: no body
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(byomCommandBody(c.code, camera, mic), c.body);
    }
}

TEST(ByomMessages, RequestAndHeartbeatTexts) {
    EXPECT_EQ(byomSetupRequest("10.0.0.7", 0, 32, "{}"),
              "SETUP rtsp://10.0.0.7 RTSP/1.0\r\nCSeq: 0\r\nVersion: 20240315\r\nCommand: 32\r\n"
              "Content-Length: 2\r\n\r\n{}");
    EXPECT_EQ(byomSetupRequest("10.0.0.7", 5, 3, ""),
              "SETUP rtsp://10.0.0.7 RTSP/1.0\r\nCSeq: 5\r\nVersion: 20240315\r\nCommand: 3\r\n"
              "Content-Length: 0\r\n\r\n");
    EXPECT_EQ(byomHeartbeatRequest("10.0.0.7", 12),
              "OPTIONS rtsp://10.0.0.7 RTSP/1.0\r\nCSeq: 12\r\nVersion: 20240315\r\n"
              "Content-Length: 0\r\n\r\n");
    // A request that would not fit the buffer is not cut (its length would lie): none.
    EXPECT_FALSE(byomSetupRequest("10.0.0.7", 1, 1, std::string(2000, 'x')));
    EXPECT_TRUE(byomSetupRequest("10.0.0.7", 1, 1, std::string(1900, 'x')));
}

std::string reply(const std::string& body, const std::string& length = "") {
    return "RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Length: " +
           (length.empty() ? std::to_string(body.size()) : length) + "\r\n\r\n" + body;
}

TEST(ByomMessages, WhatARepliesMembersDo) {
    struct Case {
        const char* why;
        std::string text;
        ByomReplyValues expected;  // from {-1, 0}
    };
    const Case cases[] = {
        {"allow", reply(R"({"byom_rx_command":"byom_rx_allow"})"), {1, 0}},
        {"deny", reply(R"({"byom_rx_command":"byom_rx_deny"})"), {0, 0}},
        {"the key in another case", reply(R"({"BYOM_RX_Command":"byom_rx_allow"})"), {1, 0}},
        {"the value is compared exactly", reply(R"({"byom_rx_command":"BYOM_RX_ALLOW"})"), {-1, 0}},
        {"a number other than 0 is available", reply(R"({"byom_tx_avalible":2})"), {-1, 1}},
        {"the number 0", reply(R"({"byom_tx_avalible":0})"), {-1, 0}},
        {"a string holding 0", reply(R"({"byom_tx_avalible":"0"})"), {-1, 0}},
        {"a string holding 1", reply(R"({"byom_tx_avalible":"1"})"), {-1, 1}},
        {"true changes nothing", reply(R"({"byom_tx_avalible":true})"), {-1, 0}},
        {"both at once",
         reply(R"({"byom_rx_command":"byom_rx_allow","byom_tx_avalible":1})"),
         {1, 1}},
        {"content length 0: the body is not read",
         reply(R"({"byom_rx_command":"byom_rx_allow","byom_tx_avalible":1})", "0"),
         {-1, 0}},
        {"no content length", "RTSP/1.0 200 OK\r\n\r\n{\"byom_tx_avalible\":1}", {-1, 0}},
        {"no JSON", reply("not json"), {-1, 0}},
        {"a JSON array", reply("[1,2]"), {-1, 0}},
        {"no blank line", "RTSP/1.0 200 OK\r\nContent-Length: 5\r\n", {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ByomReplyValues values{-1, 0};
        parseByomReply(c.text.data(), c.text.size(), values, 0);
        EXPECT_EQ(values.allowed, c.expected.allowed);
        EXPECT_EQ(values.available, c.expected.available);
    }
}

TEST(ByomMessages, AStringAvailabilityIsTheIntegerItBeginsWith) {
    ByomReplyValues values{-1, 0};
    const std::string text = reply(R"({"byom_tx_avalible":"1 camera"})");
    parseByomReply(text.data(), text.size(), values, 0);
    EXPECT_EQ(values.available, 1);
    const std::string none = reply(R"({"byom_tx_avalible":"none"})");
    parseByomReply(none.data(), none.size(), values, 0);
    EXPECT_EQ(values.available, 0);
}

}  // namespace
}  // namespace kavora
