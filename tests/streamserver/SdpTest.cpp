#include <gtest/gtest.h>

#include <string>

#include "streamserver/sdp.h"

namespace {

struct Values {
    const char* connection = nullptr;
    const char* media = nullptr;
    const char* rtpmap = nullptr;
    const char* fmtp = nullptr;
    const char* rsaaeskey = nullptr;
    const char* aesiv = nullptr;
    const char* fpaeskey = nullptr;
    const char* minLatency = nullptr;
};

std::string orAbsent(const char* text) {
    return text ? text : "<absent>";
}

}  // namespace

TEST(Sdp, Lines) {
    const std::string announce =
        "v=0\r\n"
        "o=- 3413821438 0 IN IP4 10.0.0.2\r\n"
        "s=Kavora\r\n"
        "c=IN IP4 10.0.0.3\r\n"
        "t=0 0\r\n"
        "m=audio 0 RTP/AVP 96\r\n"
        "a=rtpmap:96 L16/44100/2\r\n"
        "a=fmtp:96 352 0 16 40 10 14 2 255 0 0 44100\r\n"
        "a=rsaaeskey:"
        "VjVbxWcmYgbBbhwBNlCh3K0CMNtWoB844BuiHGUJT51zQS7SDpMnlbBIobsKbfEJ3SCgWHRXjYWf\r\n"
        "a=aesiv:zcZmAZtqh7uGcEwPXk0QeA==\r\n"
        "a=min-latency:11025\r\n";
    struct Case {
        const char* name;
        std::string text;
        Values expected;
    } cases[] = {
        {"crlf",
         announce,
         {"IN IP4 10.0.0.3", "audio 0 RTP/AVP 96", "96 L16/44100/2",
          "96 352 0 16 40 10 14 2 255 0 0 44100",
          "VjVbxWcmYgbBbhwBNlCh3K0CMNtWoB844BuiHGUJT51zQS7SDpMnlbBIobsKbfEJ3SCgWHRXjYWf",
          "zcZmAZtqh7uGcEwPXk0QeA==", nullptr, "11025"}},
        {"bare lf",
         "c=IN IP4 10.0.0.3\nm=audio 0 RTP/AVP 96\na=rtpmap:96 mpeg4-generic/44100/2\n",
         {"IN IP4 10.0.0.3", "audio 0 RTP/AVP 96", "96 mpeg4-generic/44100/2"}},
        {"first rtpmap and fmtp, last aesiv and key",
         "a=rtpmap:96 first\r\na=rtpmap:97 second\r\na=fmtp:one\r\na=fmtp:two\r\n"
         "a=aesiv:first\r\na=aesiv:second\r\na=fpaeskey:a\r\na=fpaeskey:b\r\n",
         {nullptr, nullptr, "96 first", "one", nullptr, "second", "b"}},
        {"an unterminated last line is not read",
         "a=rtpmap:96 x\r\na=fmtp:96 352",
         {nullptr, nullptr, "96 x"}},
        {"lines without a colon, empty lines and short lines are skipped",
         "\r\na=rtpmap\r\nx\r\n=\r\nm\r\na=rtpmap:96 after\r\nq=unknown\r\na=other:1\r\n",
         {nullptr, nullptr, "96 after"}},
        {"a value keeps its colons and a lone CR",
         "a=fmtp:a:b\rc\r\nc=:\r\n",
         {":", nullptr, nullptr, "a:b\rc"}},
        {"the text ends at a NUL",
         std::string("a=rtpmap:1\r\n\0a=fmtp:2\r\n", 24),
         {nullptr, nullptr, "1"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sdp_t* sdp = sdp_parse(c.text.data(), static_cast<int>(c.text.size()));
        ASSERT_NE(sdp, nullptr);
        EXPECT_EQ(orAbsent(sdp_get_connection(sdp)), orAbsent(c.expected.connection));
        EXPECT_EQ(orAbsent(sdp_get_media(sdp)), orAbsent(c.expected.media));
        EXPECT_EQ(orAbsent(sdp_get_rtpmap(sdp)), orAbsent(c.expected.rtpmap));
        EXPECT_EQ(orAbsent(sdp_get_fmtp(sdp)), orAbsent(c.expected.fmtp));
        EXPECT_EQ(orAbsent(sdp_get_rsaaeskey(sdp)), orAbsent(c.expected.rsaaeskey));
        EXPECT_EQ(orAbsent(sdp_get_aesiv(sdp)), orAbsent(c.expected.aesiv));
        EXPECT_EQ(orAbsent(sdp_get_fpaeskey(sdp)), orAbsent(c.expected.fpaeskey));
        EXPECT_EQ(orAbsent(sdp_get_min_latency(sdp)), orAbsent(c.expected.minLatency));
        sdp_free(sdp);
    }
    sdp_t* sdp = sdp_parse(announce.data(), static_cast<int>(announce.size()));
    EXPECT_STREQ(sdp_get_version(sdp), "0");
    EXPECT_STREQ(sdp_get_origin(sdp), "- 3413821438 0 IN IP4 10.0.0.2");
    EXPECT_STREQ(sdp_get_session(sdp), "Kavora");
    EXPECT_STREQ(sdp_get_time(sdp), "0 0");
    sdp_free(sdp);
    sdp_free(nullptr);
}
