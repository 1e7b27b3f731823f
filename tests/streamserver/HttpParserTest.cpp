/*
 * Drives the RTSP and HTTP parser with whole, split and broken messages and checks the callbacks,
 * error codes and byte counts that come out. ParserRecorder holds a parser with its callbacks,
 * turns what they receive into events and counts completed messages. Its feed returns 0 when the
 * buffer was used up, the count left over when a message ended earlier, and the count taken when
 * an error stopped it, so the number has to be read together with error(). Table rows get a fresh
 * recorder, since an error stays with its parser. The last test covers the separate URL splitter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ParserRecorder.h"
#include "streamserver/http_parser.h"

using kavora::test::ParserRecorder;
using Event = ParserRecorder::Event;

namespace {

// Requests as receivers and other clients send them, each ending at its last byte.
const char* const kRequests[] = {
    "OPTIONS * RTSP/1.0\r\nCSeq: 1\r\nX-Challenge: Zm9v\r\n\r\n",
    "ANNOUNCE rtsp://10.0.0.2/3412 RTSP/1.0\r\nCSeq: 2\r\nContent-Type: application/sdp\r\n"
    "Content-Length: 27\r\n\r\nv=0\r\nm=audio 0 RTP/AVP 96\r\n",
    "SET_PARAMETER rtsp://10.0.0.2/3412 RTSP/1.0\r\ncseq: 7\r\nCONTENT-LENGTH: 15\r\n\r\n"
    "volume: -11.25\n",
    // Chunked, with an extension and a trailer.
    "POST /fp-setup HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n3;x=1\r\nefg\r\n"
    "0\r\nX-Trailer: t\r\n\r\n",
    // A folded value, a bare-LF line end and an empty value.
    "GET_PARAMETER rtsp://h/ RTSP/1.0\r\nX-Fold: one\r\n\t two\nX-Empty:\r\nCSeq: 3\r\n\r\n",
    "TEARDOWN rtsp://u:p@[::1]:554/a/b?x=1#f RTSP/1.0\nCSeq: 9\n\n",
    "FLUSH rtsp://h/1 RTSP/1.0\r\nRTP-Info: seq=1234;rtptime=0\r\nContent-Length: 0\r\n\r\n",
};

// Gives the reference events for a request fed in a single call. The checks are EXPECTs, so the
// events are returned even when one of them fails.
std::vector<Event> parseWhole(const std::string& request) {
    ParserRecorder r;
    EXPECT_EQ(r.feed(request), 0u);
    EXPECT_EQ(r.error(), HPE_OK) << http_errno_name(r.error());
    return r.events;
}

}  // namespace

// The parser keeps its place between calls, so a network read may end anywhere, even inside a line
// end or a chunk size. For the lists to be equal, neighbouring pieces of one URL, name, value or
// body must be recorded as a single event.
TEST(HttpParser, EverySplitPointGivesTheSameCallbacks) {
    for (const std::string request : kRequests) {
        SCOPED_TRACE(request);
        const auto whole = parseWhole(request);
        ASSERT_EQ(whole.back().slot, ParserRecorder::kComplete);
        // Both halves keep at least one byte, because a parser call of length 0 means that the
        // input has ended.
        for (size_t split = 1; split < request.size(); ++split) {
            ParserRecorder r;
            EXPECT_EQ(r.feed(request.substr(0, split)), 0u) << "split " << split;
            // The first half always lacks at least the last byte, so a completion here would have
            // come too early.
            EXPECT_EQ(r.completions(), 0) << "split " << split;
            EXPECT_EQ(r.feed(request.substr(split)), 0u) << "split " << split;
            EXPECT_EQ(r.events, whole) << "split " << split << ": " << r.describe();
        }
        // One byte per call breaks a token in many places at once, which a single split cannot do.
        ParserRecorder bytewise;
        for (char c : request)
            EXPECT_EQ(bytewise.feed(std::string(1, c)), 0u);
        EXPECT_EQ(bytewise.events, whole) << bytewise.describe();
    }
}

TEST(HttpParser, WhatTheCallbacksReceive) {
    ParserRecorder r;
    // Requests are picked by index: 4 is the folded one and 3, used below, the chunked one. A new
    // request therefore belongs at the end of kRequests.
    r.feed(kRequests[4]);
    const std::vector<Event> expected = {
        {ParserRecorder::kBegin, ""},
        {ParserRecorder::kUrl, "rtsp://h/"},
        {ParserRecorder::kField, "X-Fold"},
        {ParserRecorder::kValue, "one two"},  // the fold is joined with one blank
        {ParserRecorder::kField, "X-Empty"},
        {ParserRecorder::kValue, ""},  // an empty value still closes its entry
        {ParserRecorder::kField, "CSeq"},
        {ParserRecorder::kValue, "3"},
        {ParserRecorder::kHeadersComplete, ""},
        {ParserRecorder::kComplete, ""},
    };
    EXPECT_EQ(r.events, expected) << r.describe();

    ParserRecorder chunked;
    chunked.feed(kRequests[3]);
    // The chunks "abcd" and "efg" arrive as one body, without their sizes or the extension "x=1".
    // The trailer is reported like a header, after the body and before the end of the message.
    EXPECT_NE(chunked.describe().find("body[abcdefg] field[X-Trailer] value[t] complete"),
              std::string::npos)
        << chunked.describe();
}

// Every message ends its call, so the caller can hand the rest to a fresh request object.
TEST(HttpParser, EachMessageEndsTheCallWithTheCountLeftOver) {
    // A request without Content-Length or chunks has no body, so it is over at its blank line.
    const std::string noLength = "OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n";
    const std::string zeroLength = "OPTIONS * RTSP/1.0\r\nCSeq: 2\r\nContent-Length: 0\r\n\r\n";
    const std::string withBody = "SETUP * RTSP/1.0\r\nContent-Length: 5\r\n\r\nhello";
    // Lower-case letters cannot begin a method. HPE_OK for this row therefore also shows that the
    // bytes after the body were not looked at.
    const std::string twenty(20, 'x');
    struct Case {
        std::string buffer;
        size_t leftOver;
    } cases[] = {
        {noLength + zeroLength, zeroLength.size()},  // no Content-Length: ends in place
        {zeroLength + noLength, noLength.size()},
        {noLength + noLength, noLength.size()},  // two answers, not one merged request
        {withBody + twenty, 20},
        {zeroLength, 0},
        {"\r\n\r\n" + noLength, 0},  // line ends between messages are skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffer);
        ParserRecorder r;
        EXPECT_EQ(r.feed(c.buffer), c.leftOver);
        EXPECT_EQ(r.error(), HPE_OK);
        // One completion is expected even where the buffer holds two messages, as the call returns
        // before it starts on the second.
        EXPECT_EQ(r.completions(), 1);
    }
    ParserRecorder r;
    const std::string two = noLength + zeroLength;
    ASSERT_EQ(r.feed(two), zeroLength.size());
    // The second call starts at the first unused byte: the caller has to cut the buffer by the
    // count it was given.
    EXPECT_EQ(r.feed(two.substr(noLength.size())), 0u);  // the same parser goes on
    EXPECT_EQ(r.completions(), 2);
}

TEST(HttpParser, MethodTable) {
    // Walks the method numbers up to HTTP_FLUSH. The name is written into a request and the parser
    // must come back with the same number, so the enum and the table of names have to stay in
    // step.
    for (unsigned m = 0; m <= HTTP_FLUSH; ++m) {
        const std::string name = http_method_name(m);
        SCOPED_TRACE(name);
        ParserRecorder r;
        // CONNECT needs a host and port as its target; the other methods are tested with "*".
        const std::string url = m == HTTP_CONNECT ? "10.0.0.2:7000" : "*";
        r.feed(name + " " + url + " RTSP/1.0\r\n\r\n");
        EXPECT_EQ(r.error(), HPE_OK) << http_errno_name(r.error());
        EXPECT_EQ(r.parser.method, m);
        EXPECT_EQ(r.completions(), 1);
    }
    // A number without a method gives a placeholder text and not a null pointer.
    EXPECT_STREQ(http_method_name(37), "<unknown>");

    // Code and position are both fixed. In "SETUPX" the five letters of SETUP match and the X
    // stands where a blank is due, so 5 bytes are taken. "SET " and "SETX" both stop after 3
    // bytes, but with different codes.
    struct Failure {
        const char* line;
        http_errno error;
        size_t taken;  // bytes before the failing one
    } failures[] = {
        {"options * RTSP/1.0\r\n", HPE_INVALID_METHOD, 0},  // lower case fails at once
        {"XOPTIONS * RTSP/1.0\r\n", HPE_INVALID_METHOD, 0},
        {"SETUPX * RTSP/1.0\r\n", HPE_INVALID_METHOD, 5},  // an extra letter
        {"SET * RTSP/1.0\r\n", HPE_INVALID_METHOD, 3},     // a space before the name is whole
        {"SETX * RTSP/1.0\r\n", HPE_UNKNOWN, 3},           // tested against SETUP and SET_PARAMETER
        {"GETX * RTSP/1.0\r\n", HPE_UNKNOWN, 3},           // tested against GET and GET_PARAMETER
        {"RECORDS * RTSP/1.0\r\n", HPE_INVALID_METHOD, 6},
        {" OPTIONS * RTSP/1.0\r\n", HPE_INVALID_METHOD, 0},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.line);
        ParserRecorder r;
        EXPECT_EQ(r.feed(f.line), f.taken);
        EXPECT_EQ(r.error(), f.error) << http_errno_name(r.error());
        EXPECT_EQ(r.feed("more"), 0u);  // an error stays
    }
}

TEST(HttpParser, VersionsOfTheRequestLine) {
    // The two numbers are compared for accepted lines and are mere fillers in the failing rows.
    // Each part of a version may reach 999, so 1000 is refused.
    struct Case {
        const char* line;
        http_errno error;
        int major, minor;
    } cases[] = {
        {"OPTIONS * RTSP/1.0\r\n\r\n", HPE_OK, 1, 0},
        {"GET / HTTP/1.1\r\n\r\n", HPE_OK, 1, 1},
        {"GET / HTTP/999.999\r\n\r\n", HPE_OK, 999, 999},
        {"OPTIONS *   RTSP/1.0\r\n\r\n", HPE_OK, 1, 0},
        {"OPTIONS *\r\n\r\n", HPE_OK, 0, 9},           // no version at all
        {"OPTIONS * RXXX/1.0\r\n\r\n", HPE_OK, 1, 0},  // four bytes are taken unchecked
        {"OPTIONS * XTSP/1.0\r\n\r\n", HPE_INVALID_CONSTANT, 0, 0},
        {"OPTIONS * rtsp/1.0\r\n\r\n", HPE_INVALID_CONSTANT, 0, 0},
        {"OPTIONS * RTSP/x.0\r\n\r\n", HPE_INVALID_VERSION, 0, 0},
        {"OPTIONS * RTSP/1.x\r\n\r\n", HPE_INVALID_VERSION, 0, 0},
        {"OPTIONS * RTSP/1000.0\r\n\r\n", HPE_INVALID_VERSION, 0, 0},
        {"OPTIONS * RTSP/1.0 \r\n\r\n", HPE_INVALID_VERSION, 0, 0},
        {"OPTIONS * RTSP/1.0\rX\r\n", HPE_LF_EXPECTED, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ParserRecorder r;
        r.feed(c.line);
        EXPECT_EQ(r.error(), c.error) << http_errno_name(r.error());
        if (c.error != HPE_OK) continue;
        EXPECT_EQ(r.parser.http_major, c.major);
        EXPECT_EQ(r.parser.http_minor, c.minor);
    }
}

TEST(HttpParser, UrlsOfTheRequestLine) {
    // A URL begins with "/", "*" or the letters of a scheme, which must go on with "://". Control
    // bytes, bytes above ASCII, quotes and angle brackets are refused, as are a second "@" in the
    // host part and a second "#".
    struct Case {
        const char* url;
        bool valid;
    } cases[] = {
        {"*", true},
        {"/fp-setup", true},
        {"rtsp://192.168.1.5/1234567", true},
        {"rtsp://127.0.0.1:5000/x/streamid=0", true},
        {"http://user@host:80/p?q=1&r#frag", true},
        {"rtsp://[fe80::1%25eth0]:554/", true},
        {"rtsp:/x", false},
        {"rtsp//x", false},
        {"1rtsp://x", false},
        {"/a<b", false},
        {"/a\"b", false},
        {"/\x7f", false},
        {"/\xc3\xa9", false},
        {"rtsp://a@b@c/", false},
        {"/#a#b", false},
        {"rtsp://", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ParserRecorder r;
        r.feed(std::string("DESCRIBE ") + c.url + " RTSP/1.0\r\n\r\n");
        EXPECT_EQ(r.error(), c.valid ? HPE_OK : HPE_INVALID_URL) << http_errno_name(r.error());
    }
}

TEST(HttpParser, ContentLength) {
    struct Case {
        const char* header;
        http_errno error;
        // UINT64_MAX marks a message without a length, which is why the largest length a header
        // can give is one less, 18446744073709551614.
        uint64_t length;
    } cases[] = {
        {"Content-Length: 5\r\n", HPE_OK, 5},
        {"content-length:\t 5 \t\r\n", HPE_OK, 5},
        {"Content-Length: 18446744073709551614\r\n", HPE_OK, UINT64_MAX - 1},
        {"Content-Length: 5x\r\n", HPE_INVALID_CONTENT_LENGTH, 0},
        {"Content-Length: x5\r\n", HPE_INVALID_CONTENT_LENGTH, 0},
        {"Content-Length: -1\r\n", HPE_INVALID_CONTENT_LENGTH, 0},
        {"Content-Length: 1 2\r\n", HPE_INVALID_CONTENT_LENGTH, 0},  // never 12
        {"Content-Length: 1\r\n 2\r\n", HPE_INVALID_CONTENT_LENGTH, 0},
        {"Content-Length:\r\n", HPE_INVALID_CONTENT_LENGTH, 0},
        // All ones stands for "no length"; one more digit overflows.
        {"Content-Length: 18446744073709551615\r\n", HPE_INVALID_CONTENT_LENGTH, 0},
        {"Content-Length: 99999999999999999999\r\n", HPE_INVALID_CONTENT_LENGTH, 0},
        {"Content-Length: 5\r\nContent-Length: 5\r\n", HPE_INVALID_CONTENT_LENGTH, 0},
        {"Content-Lengths: x\r\n", HPE_OK, UINT64_MAX},  // another header
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        ParserRecorder r;
        // The extra line end closes the header block, so an accepted length gets as far as waiting
        // for its body.
        r.feed(std::string("ANNOUNCE * RTSP/1.0\r\n") + c.header + "\r\n");
        EXPECT_EQ(r.error(), c.error) << http_errno_name(r.error());
        // The "Content-Lengths" row sets no length and has no body to wait for, so the two checks
        // below do not apply to it.
        if (c.error == HPE_OK && c.length != UINT64_MAX) {
            // Even UINT64_MAX - 1 passes, because no body limit was set on this parser. The
            // request object brings its own default of 4194304.
            EXPECT_EQ(r.parser.content_length, c.length);
            EXPECT_EQ(r.completions(), 0);  // waits for the body
        }
    }
}

TEST(HttpParser, TheHeaderLimitHoldsAcrossCalls) {
    const std::string start = "OPTIONS * RTSP/1.0\r\nX-Padding: ";
    const std::string end = "\r\n\r\n";
    // The fixed parts take 31 + 4 = 35 bytes, so a total of 81920 needs 81885 letters of padding.
    // A total below 35 would wrap the unsigned subtraction.
    auto requestOf = [&](size_t total) {
        return start + std::string(total - start.size() - end.size(), 'a') + end;
    };
    // The limit counts the request line, the headers and the closing blank line together: 81920
    // bytes are the most that pass, and one more is refused.
    for (size_t total : {size_t{81920}, size_t{81921}}) {
        SCOPED_TRACE(total);
        const std::string request = requestOf(total);
        ParserRecorder r;
        // Calls that are used up return 0 and add nothing here. With 81921 bytes, 81 calls take
        // 1000 each and the last one holds 921, of which 920 fit, so the sum is that last answer
        // alone.
        size_t taken = 0;
        for (size_t at = 0; at < request.size() && r.error() == HPE_OK; at += 1000)
            taken += r.feed(request.substr(at, 1000));
        if (total == 81920) {
            EXPECT_EQ(r.error(), HPE_OK);
            EXPECT_EQ(r.completions(), 1);
        } else {
            EXPECT_EQ(r.error(), HPE_HEADER_OVERFLOW);
            EXPECT_EQ(taken, 81920u % 1000);  // the last call took what fitted
        }
    }
    // The count is per message.
    ParserRecorder r;
    // Two of these make 100000 bytes, which is past the limit in sum, so the second passes only if
    // counting starts again.
    const std::string half = requestOf(50000);
    EXPECT_EQ(r.feed(half + half), half.size());
    EXPECT_EQ(r.feed(half), 0u);
    EXPECT_EQ(r.error(), HPE_OK);
}

// The limit holds for a declared length and for the running sum of chunk sizes. With 10 allowed,
// chunks of 5 and 5 pass, while 5 and 6 fail at the second size line, before its data.
TEST(HttpParser, TheBodyLimit) {
    // The value counts and not the number of digits: "0000000011" is 11. Eighteen hex digits would
    // need 72 bits, so the size must be refused before it can wrap round to a small number.
    struct Case {
        const char* message;
        http_errno error;
    } cases[] = {
        {"SETUP * RTSP/1.0\r\nContent-Length: 10\r\n\r\n0123456789", HPE_OK},
        {"SETUP * RTSP/1.0\r\nContent-Length: 11\r\n\r\n", HPE_INVALID_CONTENT_LENGTH},
        {"SETUP * RTSP/1.0\r\nContent-Length: 0000000011\r\n\r\n", HPE_INVALID_CONTENT_LENGTH},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: "
         "chunked\r\n\r\n5\r\n01234\r\n5\r\n56789\r\n0\r\n\r\n",
         HPE_OK},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n01234\r\n6\r\n",
         HPE_INVALID_CHUNK_SIZE},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n",
         HPE_INVALID_CHUNK_SIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ParserRecorder r;
        // Set before the first byte, because a length is judged before any of its body arrives.
        http_parser_set_body_limit(&r.parser, 10);
        r.feed(c.message);
        EXPECT_EQ(r.error(), c.error) << http_errno_name(r.error());
        if (c.error == HPE_OK) {
            EXPECT_EQ(r.completions(), 1);
        }
    }
}

TEST(HttpParser, HeaderLinesThatFail) {
    // These lines follow a good request line, so the failure lies in the headers or chunks. A name
    // may not be empty or contain a blank, not even just before the colon. In the last row "ab"
    // completes the chunk and the X stands where its line end is due.
    struct Case {
        const char* lines;
        http_errno error;
    } cases[] = {
        {"CSeq 1\r\n\r\n", HPE_INVALID_HEADER_TOKEN},
        {"CSeq : 1\r\n\r\n", HPE_INVALID_HEADER_TOKEN},
        {": 1\r\n\r\n", HPE_INVALID_HEADER_TOKEN},
        {" CSeq: 1\r\n\r\n", HPE_INVALID_HEADER_TOKEN},  // nothing to continue yet
        {"CSeq: 1\rX", HPE_LF_EXPECTED},
        {"CSeq: 1\r\n\rX", HPE_LF_EXPECTED},
        {"Transfer-Encoding: chunked\r\n\r\nxyz\r\n", HPE_INVALID_CHUNK_SIZE},
        {"Transfer-Encoding: chunked\r\n\r\n2\r\nabX", HPE_LF_EXPECTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        ParserRecorder r;
        r.feed(std::string("POST * RTSP/1.0\r\n") + c.lines);
        EXPECT_EQ(r.error(), c.error) << http_errno_name(r.error());
    }
}

TEST(HttpParser, FramingHeadersAreRecognisedInAnyCase) {
    ParserRecorder r;
    // Names and values are both compared without regard to case, and the blank after "Chunked" is
    // ignored.
    r.feed(
        "GET / HTTP/1.1\r\nCONNECTION: Keep-Alive\r\ntransfer-ENCODING: Chunked \r\n"
        "Upgrade: x\r\n\r\n");
    EXPECT_TRUE(r.parser.flags & F_CONNECTION_KEEP_ALIVE);
    EXPECT_TRUE(r.parser.flags & F_CHUNKED);
    EXPECT_TRUE(r.parser.upgrade);
    EXPECT_EQ(r.completions(), 1);  // an upgrade ends the message at its header block

    ParserRecorder other;
    // Words must match in full: "keep-alive-ish" sets no flag, and "X-Connection" is a different
    // header from Connection.
    other.feed("GET / HTTP/1.1\r\nConnection: keep-alive-ish\r\nX-Connection: close\r\n\r\n");
    EXPECT_EQ(other.parser.flags & (F_CONNECTION_KEEP_ALIVE | F_CONNECTION_CLOSE), 0u);
    EXPECT_TRUE(http_keeps_alive(&other.parser));  // HTTP/1.1 keeps alive unless closed

    ParserRecorder close;
    // Proxy-Connection counts like Connection, and its "close" overrides the HTTP/1.1 default.
    close.feed("GET / HTTP/1.1\r\nProxy-Connection: close\r\n\r\n");
    EXPECT_FALSE(http_keeps_alive(&close.parser));
}

TEST(HttpParser, CallbackFailuresBecomeTheirCodes) {
    // The request has a URL, headers and a body, so all seven callbacks run and each can be made
    // to fail in turn.
    const std::string request =
        "ANNOUNCE rtsp://h/ RTSP/1.0\r\nCSeq: 1\r\nContent-Length: 2\r\n\r\nab";
    // Indexed by slot, so the order must match the recorder's numbering from kBegin to kComplete.
    const http_errno codes[] = {
        HPE_CB_message_begin,    HPE_CB_url,  HPE_CB_header_field,    HPE_CB_header_value,
        HPE_CB_headers_complete, HPE_CB_body, HPE_CB_message_complete};
    for (int slot = ParserRecorder::kBegin; slot <= ParserRecorder::kComplete; ++slot) {
        SCOPED_TRACE(slot);
        ParserRecorder r;
        r.failing = slot;
        const size_t count = r.feed(request);
        EXPECT_EQ(r.error(), codes[slot]) << http_errno_name(r.error());
        // A failing end of message counts its last byte as taken.
        if (slot == ParserRecorder::kComplete) {
            EXPECT_EQ(count, request.size());
        }
    }
    // A failing piece at the end of the buffer reports the whole buffer.
    ParserRecorder r;
    r.failing = ParserRecorder::kUrl;
    EXPECT_EQ(r.feed("OPTIONS rtsp://h"), 16u);
    EXPECT_EQ(r.error(), HPE_CB_url);
}

TEST(HttpParser, HeadersCompleteMaySkipTheBody) {
    ParserRecorder r;
    // An answer of 1 from the headers-complete callback ends the message there, whatever
    // Content-Length says. The 3 bytes of "abc" are then left over and not reported as a body.
    r.headersCompleteAnswer = 1;
    EXPECT_EQ(r.feed("SETUP * RTSP/1.0\r\nContent-Length: 3\r\n\r\nabc"), 3u);
    EXPECT_EQ(r.completions(), 1);
}

TEST(HttpParser, EndOfInput) {
    ParserRecorder between;
    // A length of 0 tells the parser that the connection has ended. Between messages that is a
    // normal end.
    EXPECT_EQ(http_parser_execute(&between.parser, &between.callbacks, nullptr, 0), 0u);
    EXPECT_EQ(between.error(), HPE_OK);

    ParserRecorder inHeaders;
    inHeaders.feed("OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n");
    // Here the end cuts a header block short. The 1 is a mark of failure and not a byte count,
    // since no bytes were given.
    EXPECT_EQ(http_parser_execute(&inHeaders.parser, &inHeaders.callbacks, nullptr, 0), 1u);
    EXPECT_EQ(inHeaders.error(), HPE_INVALID_EOF_STATE);

    // A response without length runs until the connection ends.
    ParserRecorder response(HTTP_RESPONSE);
    response.feed("HTTP/1.0 200 OK\r\n\r\npart one ");
    EXPECT_TRUE(http_needs_eof(&response.parser));
    response.feed("part two");
    EXPECT_EQ(response.completions(), 0);
    // For this response the end of input is also the end of the body, so this call itself brings
    // the completion.
    EXPECT_EQ(http_parser_execute(&response.parser, &response.callbacks, nullptr, 0), 0u);
    EXPECT_EQ(response.completions(), 1);
    EXPECT_NE(response.describe().find("body[part one part two] complete"), std::string::npos);
}

TEST(HttpParser, Responses) {
    struct Case {
        const char* message;
        http_errno error;
        int status;
        // True for the 200 without a length, whose body can end only with the connection. The
        // first row has a length, and 204 and 304 carry no body, so these do not wait for the end.
        bool needsEof;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nCSeq: 1\r\nContent-Length: 2\r\n\r\nhi", HPE_OK, 200, false},
        {"HTTP/1.1 204 No Content\r\n\r\n", HPE_OK, 204, false},
        {"HTTP/1.1 304\r\n\r\n", HPE_OK, 304, false},
        {"HTTP/1.1 200 OK\r\n\r\n", HPE_OK, 200, true},
        {"HTTP/1.1 2x0 OK\r\n\r\n", HPE_INVALID_STATUS, 0, false},
        {"HTTP/1.1 1000 OK\r\n\r\n", HPE_INVALID_STATUS, 0, false},
        {"XTTP/1.1 200 OK\r\n\r\n", HPE_INVALID_CONSTANT, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ParserRecorder r(HTTP_RESPONSE);
        r.feed(c.message);
        EXPECT_EQ(r.error(), c.error) << http_errno_name(r.error());
        if (c.error != HPE_OK) continue;
        EXPECT_EQ(r.parser.status_code, c.status);
        EXPECT_EQ(http_needs_eof(&r.parser) != 0, c.needsEof);
    }
    // Either kind: the first bytes decide.
    ParserRecorder head(HTTP_BOTH);
    // "HEAD" and "HTTP" share their first letter, so the choice between request and response falls
    // on the second, "E" or "T".
    head.feed("HEAD / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(head.error(), HPE_OK);
    EXPECT_EQ(head.parser.method, HTTP_HEAD);
    EXPECT_EQ(head.completions(), 1);
    ParserRecorder answer(HTTP_BOTH);
    answer.feed("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(answer.parser.status_code, 200);
    EXPECT_EQ(answer.completions(), 1);
}

TEST(HttpParser, PauseStopsParsingUntilCleared) {
    ParserRecorder r;
    // A pause shows up as an error code. The paused call takes no bytes, so the caller has to
    // offer the same ones again after clearing it.
    http_parser_pause(&r.parser, 1);
    EXPECT_EQ(r.feed("OPTIONS * RTSP/1.0\r\n\r\n"), 0u);
    EXPECT_EQ(r.error(), HPE_PAUSED);
    EXPECT_TRUE(r.events.empty());
    http_parser_pause(&r.parser, 0);
    r.feed("OPTIONS * RTSP/1.0\r\n\r\n");
    EXPECT_EQ(r.completions(), 1);
    EXPECT_TRUE(http_body_done(&r.parser));
}

TEST(HttpParser, ErrorTexts) {
    EXPECT_STREQ(http_errno_name(HPE_OK), "HPE_OK");
    EXPECT_STREQ(http_errno_description(HPE_HEADER_OVERFLOW),
                 "too many header bytes seen; overflow detected");
    EXPECT_STREQ(http_errno_name(HPE_UNKNOWN), "HPE_UNKNOWN");
    EXPECT_STREQ(http_errno_description(HPE_UNKNOWN), "an unknown error occurred");
}

TEST(HttpParserUrl, Fields) {
    struct Case {
        const char* url;
        // Selects the form of a CONNECT target, which is a host and port and nothing more; a
        // missing port or a path after it is refused.
        bool connect;
        int result;
        const char* schema = nullptr;
        const char* host = nullptr;
        int port = 0;  // absent
        const char* path = nullptr;
        const char* query = nullptr;
        const char* fragment = nullptr;
        const char* userinfo = nullptr;
    } cases[] = {
        {"rtsp://192.168.1.5:7000/stream?x=1#frag", false, 0, "rtsp", "192.168.1.5", 7000,
         "/stream", "x=1", "frag", nullptr},
        {"http://user:pw@example.com/", false, 0, "http", "example.com", 0, "/", nullptr, nullptr,
         "user:pw"},
        {"http://[::1]:80/", false, 0, "http", "::1", 80, "/", nullptr, nullptr, nullptr},
        {"/path?q", false, 0, nullptr, nullptr, 0, "/path", "q", nullptr, nullptr},
        {"*", false, 0, nullptr, nullptr, 0, "*", nullptr, nullptr, nullptr},
        {"10.0.0.2:443", true, 0, nullptr, "10.0.0.2", 443, nullptr, nullptr, nullptr, nullptr},
        {"http://host:65536/", false, 1},
        {"http://host:8x/", false, 1},
        {"http://:80/", false, 1},
        {"http://a b/", false, 1},
        {"http://", false, 1},
        {"10.0.0.2", true, 1},  // a CONNECT target needs its port
        {"10.0.0.2:443/x", true, 1},
        {"", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Nothing clears u here: the parse has to set field_set and port itself, including the 0
        // for an absent port.
        http_parser_url u;
        ASSERT_EQ(http_parser_parse_url(c.url, std::strlen(c.url), c.connect, &u), c.result);
        if (c.result != 0) continue;
        auto field = [&](int f) -> std::string {
            // The bit tells whether a part was there; without it, off and len are not to be read.
            if (!(u.field_set & (1 << f))) return "<absent>";
            return std::string(c.url + u.field_data[f].off, u.field_data[f].len);
        };
        auto expected = [](const char* text) { return std::string(text ? text : "<absent>"); };
        EXPECT_EQ(field(UF_SCHEMA), expected(c.schema));
        EXPECT_EQ(field(UF_HOST), expected(c.host));
        EXPECT_EQ(field(UF_PATH), expected(c.path));
        EXPECT_EQ(field(UF_QUERY), expected(c.query));
        EXPECT_EQ(field(UF_FRAGMENT), expected(c.fragment));
        EXPECT_EQ(field(UF_USERINFO), expected(c.userinfo));
        EXPECT_EQ(u.port, c.port);
        // Since 0 stands for an absent port in the table, a row cannot ask for a literal port 0.
        EXPECT_EQ((u.field_set & (1 << UF_PORT)) != 0, c.port != 0);
    }
}
