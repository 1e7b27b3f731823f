/*
 * Checks the request and response objects built around the RTSP and HTTP parser. Request bytes go
 * in through http_request_add_data in one or more pieces, and the getters are read between and
 * after those calls. A response goes through init, optional headers and finish, and its bytes are
 * then compared as a whole. Broken or oversized requests are checked by the error name the request
 * object keeps once parsing has stopped.
 */
#include <gtest/gtest.h>

#include <string>

#include "streamserver/http_request.h"
#include "streamserver/http_response.h"

namespace {

struct Request {
    // Owns the request for the length of a test, so an ASSERT that returns early still frees it.
    // It must not be copied, as both copies would free the same request.
    http_request_t* request = http_request_new();
    ~Request() { http_request_free(request); }
    int add(const std::string& bytes) {
        return http_request_add_data(request, bytes.data(), static_cast<int>(bytes.size()));
    }
};

std::string bytesOf(http_response_t* response) {
    // The copy uses the reported length, so it does not depend on a terminating zero, and it stays
    // usable after http_response_free.
    int length = 0;
    const char* data = http_response_get_data(response, &length);
    return std::string(data, static_cast<size_t>(length));
}

}  // namespace

TEST(HttpRequest, CollectsOneMessage) {
    Request r;
    EXPECT_EQ(http_request_get_url(r.request), nullptr);
    // The piece stops inside the URL, so the getter gives ".../1" now and ".../1234" once the next
    // piece has added "234".
    r.add("SET_PARAMETER rtsp://10.0.0.2/1");
    EXPECT_STREQ(http_request_get_url(r.request), "rtsp://10.0.0.2/1");
    EXPECT_EQ(http_request_get_method(r.request), nullptr);  // not before the end
    r.add(
        "234 RTSP/1.0\r\nCSeq: 5\r\nContent-Type: text/parameters\r\nX-Dup: first\r\n"
        "x-dup: second\r\nContent-Length: 12\r\n\r\nvolume:");
    EXPECT_FALSE(http_request_is_complete(r.request));
    // Of the 12 body bytes announced, "volume:" brought 7, so 5 are still owed.
    EXPECT_EQ(http_request_wait_data_len(r.request), 5);
    // These are 13 bytes: the first 5, " -20\r", finish the body, and "\n" plus "OPTIONS" make the
    // 8 left over. That is why the body below ends in "\r".
    EXPECT_EQ(r.add(" -20\r\nOPTIONS"), 8);  // the next request's bytes are left over
    ASSERT_TRUE(http_request_is_complete(r.request));
    EXPECT_FALSE(http_request_has_error(r.request));
    EXPECT_STREQ(http_request_get_method(r.request), "SET_PARAMETER");
    EXPECT_STREQ(http_request_get_url(r.request), "rtsp://10.0.0.2/1234");
    EXPECT_STREQ(http_request_get_header(r.request, "cseq"), "5");
    EXPECT_STREQ(http_request_get_header(r.request, "CONTENT-TYPE"), "text/parameters");
    // "X-Dup" and "x-dup" count as one name, and the earlier value is the one returned.
    EXPECT_STREQ(http_request_get_header(r.request, "X-DUP"), "first");
    EXPECT_EQ(http_request_get_header(r.request, "X-Missing"), nullptr);
    int length = 0;
    const char* body = http_request_get_data(r.request, &length);
    EXPECT_EQ(std::string(body, static_cast<size_t>(length)), "volume: -20\r");
}

TEST(HttpRequest, HeadersAndBodiesThatAreNotThere) {
    Request r;
    r.add("OPTIONS * RTSP/1.0\r\n\r\n");
    ASSERT_TRUE(http_request_is_complete(r.request));
    EXPECT_EQ(http_request_get_header(r.request, "CSeq"), nullptr);
    // Starts at -1 so that the 0 expected below must have been written by the getter.
    int length = -1;
    EXPECT_EQ(http_request_get_data(r.request, &length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(http_request_get_data(r.request, nullptr), nullptr);

    // A value-less header and a folded one stay entries of their own names.
    Request folded;
    folded.add("OPTIONS * RTSP/1.0\r\nX-Empty:\r\nX-Fold: a\r\n  b\r\nCSeq: 2\r\n\r\n");
    EXPECT_STREQ(http_request_get_header(folded.request, "X-Empty"), "");
    // The line end and the two blanks after it shrink to a single blank.
    EXPECT_STREQ(http_request_get_header(folded.request, "X-Fold"), "a b");
    EXPECT_STREQ(http_request_get_header(folded.request, "CSeq"), "2");
}

TEST(HttpRequest, ErrorsAndTheDefaultBodyLimit) {
    Request bad;
    // Parsing stops at the "X", after the ten good bytes "OPTIONS * ", where the protocol name
    // should begin.
    EXPECT_EQ(bad.add("OPTIONS * XTSP/1.0\r\n"), 10);
    EXPECT_TRUE(http_request_has_error(bad.request));
    EXPECT_STREQ(http_request_get_error_name(bad.request), "HPE_INVALID_CONSTANT");
    EXPECT_STREQ(http_request_get_error_description(bad.request), "invalid constant string");

    const std::string head = "ANNOUNCE * RTSP/1.0\r\nContent-Length: ";
    Request atLimit;
    // No body is sent: 4194304 is accepted and the request waits, while 4194305 is refused from
    // the number alone.
    atLimit.add(head + std::to_string(HTTP_REQUEST_DEFAULT_BODY_LIMIT) + "\r\n\r\n");
    EXPECT_FALSE(http_request_has_error(atLimit.request));
    Request aboveLimit;
    aboveLimit.add(head + std::to_string(HTTP_REQUEST_DEFAULT_BODY_LIMIT + 1) + "\r\n\r\n");
    EXPECT_STREQ(http_request_get_error_name(aboveLimit.request), "HPE_INVALID_CONTENT_LENGTH");
    EXPECT_EQ(HTTP_REQUEST_DEFAULT_BODY_LIMIT, 4 * 1024 * 1024);

    Request small;
    http_request_set_body_limit(small.request, 3);
    // Chunk sizes are added up. The first 2 fit into the limit of 3, the second would make 4, so
    // its size line fails before its data.
    small.add("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n2\r\n");
    EXPECT_STREQ(http_request_get_error_name(small.request), "HPE_INVALID_CHUNK_SIZE");
}

TEST(HttpResponse, Bytes) {
    http_response_t* empty = http_response_init("RTSP/1.0", 200, "OK");
    http_response_add_header(empty, "CSeq", "3");
    // A null body adds no Content-Length line; the 15-byte body further down gets one from finish.
    http_response_finish(empty, nullptr, 0);
    EXPECT_EQ(bytesOf(empty), "RTSP/1.0 200 OK\r\nCSeq: 3\r\n\r\n");
    EXPECT_FALSE(http_response_get_disconnect(empty));
    // The flag reads back as 0 or 1, whatever nonzero value was set.
    http_response_set_disconnect(empty, 7);
    EXPECT_EQ(http_response_get_disconnect(empty), 1);
    http_response_free(empty);

    http_response_t* body = http_response_init("RTSP/1.0", 401, "Unauthorized");
    http_response_finish(body, "Volume 1.000000", 15);
    EXPECT_EQ(bytesOf(body),
              "RTSP/1.0 401 Unauthorized\r\nContent-Length: 15\r\n\r\nVolume 1.000000");
    http_response_free(body);
    http_response_free(nullptr);
}

TEST(HttpResponse, GrowsPastItsFirstBuffer) {
    const std::string big(10000, 'b');
    http_response_t* large = http_response_init("HTTP/1.1", 200, "OK");
    // Here the growth comes from one large body, while the second half of the test gets there in
    // many small header steps.
    http_response_finish(large, big.data(), static_cast<int>(big.size()));
    EXPECT_EQ(bytesOf(large), "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + big);
    http_response_free(large);

    http_response_t* many = http_response_init("RTSP/1.0", 200, "OK");
    std::string expected = "RTSP/1.0 200 OK\r\n";
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "X-Header-" + std::to_string(i);
        http_response_add_header(many, name.c_str(), "value");
        expected += name + ": value\r\n";
    }
    http_response_finish(many, nullptr, 0);
    // The status line has 17 bytes and the 2000 headers add 42890. The check keeps the test
    // meaningful if someone shortens the loop.
    EXPECT_GT(expected.size(), 5u * 4096);
    EXPECT_EQ(bytesOf(many), expected + "\r\n");
    http_response_free(many);
}
