// ffmpeg's RTSP muxer as a real client: what it sends is parsed by the library and answered.
#include <gtest/gtest.h>

#include <QStringList>
#include <mutex>
#include <string>

#include "RtspTestServer.h"
#include "streamserver/sdp.h"
#include "support/TestUtil.h"

using kavora::test::RtspTestServer;

namespace {

// Filled by the server's callback and read by the test, hence the mutex. The fields are copies,
// because the parsed SDP is freed before the callback returns.
struct Announced {
    std::mutex mutex;
    std::string media, rtpmap, fmtp, connection;
};

// A std::string must not be built from a null pointer. A field missing from the SDP becomes empty
// text and fails its expectation instead of crashing the test.
std::string orEmpty(const char* text) {
    return text ? text : "";
}

}  // namespace

TEST(FfmpegRtsp, OptionsAndAnnounceAreParsedAndAnswered) {
    Announced announced;
    RtspTestServer server(48, [&](const http_request_t* request) -> http_response_t* {
        const std::string method = http_request_get_method(request);
        const char* cseq = http_request_get_header(request, "CSeq");
        // The stream itself is not taken: the test ends at the stream's set-up.
        const bool refuse = method == "SETUP";
        http_response_t* response =
            refuse ? http_response_init("RTSP/1.0", 461, "Unsupported Transport")
                   : http_response_init("RTSP/1.0", 200, "OK");
        // RTSP pairs an answer with its request by this number, so it is sent back unchanged.
        if (cseq) http_response_add_header(response, "CSeq", cseq);
        if (method == "OPTIONS")
            http_response_add_header(response, "Public",
                                     "ANNOUNCE, SETUP, RECORD, PAUSE, FLUSH, TEARDOWN, OPTIONS, "
                                     "GET_PARAMETER, SET_PARAMETER");
        if (method == "ANNOUNCE") {
            int length = 0;
            const char* body = http_request_get_data(request, &length);
            sdp_t* sdp = sdp_parse(body, length);
            std::lock_guard lock(announced.mutex);
            announced.media = orEmpty(sdp_get_media(sdp));
            announced.rtpmap = orEmpty(sdp_get_rtpmap(sdp));
            announced.fmtp = orEmpty(sdp_get_fmtp(sdp));
            announced.connection = orEmpty(sdp_get_connection(sdp));
            sdp_free(sdp);
        }
        // Only the refused SETUP closes the connection. The answers to OPTIONS and ANNOUNCE leave
        // it open for the request that follows.
        http_response_set_disconnect(response, refuse);
        http_response_finish(response, nullptr, 0);
        return response;
    });
    ASSERT_EQ(server.start(), 1);
    const QString url = QStringLiteral("rtsp://127.0.0.1:%1/x").arg(server.port());
    QString output;
    const int exitCode =
        kavora::test::runProgram(QStringLiteral("ffmpeg"),
                                 {"-hide_banner", "-nostdin", "-loglevel", "error", "-f", "lavfi",
                                  "-i", "sine=duration=1", "-c:a", "aac", "-f", "rtsp", url},
                                 &output);
    // Failure is the expected end. A missing ffmpeg could also give a non-zero code, so the
    // requests counted below are the real proof that it ran.
    EXPECT_NE(exitCode, 0) << "the stream's set-up was refused";

    const auto requests = server.requests();
    // Stops the test here if fewer came, since the checks below index up to requests[2]; ffmpeg's
    // own output is printed to explain why.
    ASSERT_GE(requests.size(), 3u) << output.toStdString();
    EXPECT_EQ(requests[0].method, "OPTIONS");
    EXPECT_EQ(requests[0].url, url.toStdString());
    EXPECT_EQ(requests[0].header("cseq"), "1");
    EXPECT_NE(requests[0].header("user-agent"), "");
    EXPECT_EQ(requests[1].method, "ANNOUNCE");
    EXPECT_EQ(requests[1].url, url.toStdString());
    EXPECT_EQ(requests[1].header("cseq"), "2");
    EXPECT_EQ(requests[1].header("content-type"), "application/sdp");
    // The announced length must equal the body that arrived, which shows that it was read to its
    // end.
    EXPECT_EQ(requests[1].header("content-length"), std::to_string(requests[1].body.size()));
    {
        std::lock_guard lock(announced.mutex);
        // rfind with position 0 tests the beginning of the text. The payload number after it is
        // left open.
        EXPECT_EQ(announced.media.rfind("audio 0 RTP/AVP ", 0), 0u) << announced.media;
        // The command names no sample rate, so ffmpeg's sine source uses its default of 44100;
        // MPEG4-GENERIC is the RTP name for the AAC stream.
        EXPECT_NE(announced.rtpmap.find("MPEG4-GENERIC/44100"), std::string::npos)
            << announced.rtpmap;
        EXPECT_NE(announced.fmtp.find("config="), std::string::npos) << announced.fmtp;
        EXPECT_EQ(announced.connection, "IN IP4 127.0.0.1");
    }
    // ffmpeg goes on to set up the stream only once it has read both answers.
    EXPECT_EQ(requests[2].method, "SETUP");
    // The numbers 1, 2 and 3 show that no request was repeated or slipped in between.
    EXPECT_EQ(requests[2].header("cseq"), "3");
    EXPECT_NE(requests[2].header("transport"), "");
}
