// The mirroring control messages: the request text, the property-list bodies as python's
// plistlib reads them, the answer framing, the audio data port and the encoder change.
#include <gtest/gtest.h>

#include <QFile>
#include <vector>

#include "fakereceiver/FakeMirrorControlPort.h"
#include "mirroring/MirrorControlMessages.h"
#include "mirroring/RtspAnswerReader.h"
#include "support/TestUtil.h"

using namespace kavora;
using namespace kavora::mirrorcontrol;

namespace {

// plistlib's reading of each body: "<magic> <json>".
QStringList readByPlistlib(const QList<QByteArray>& bodies) {
    // Each body goes to its own numbered file, and one python run reads them all in argument
    // order, so line i of the result belongs to body i. The checks in here are EXPECT ones because
    // gtest's fatal assertions work only in functions returning void.
    test::TempDir dir;
    QStringList arguments{test::testsSourceDir() + "/mirroring/plist_oracle.py"};
    for (int i = 0; i < bodies.size(); ++i) {
        QFile file(dir.file(QString::number(i)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bodies[i]);
        // The file is closed, and so flushed, when it goes out of scope at the end of each pass,
        // before python opens it.
        arguments << file.fileName();
    }
    QString output;
    EXPECT_EQ(test::runProgram("python3", arguments, &output), 0) << output.toStdString();
    // Dropping empty parts removes the one after the final newline, so the list size equals the
    // number of bodies.
    return output.split('\n', Qt::SkipEmptyParts);
}

}  // namespace

TEST(MirrorControlMessages, RequestLinesInTheirOrder) {
    // The whole text is compared, so header order counts as well as content. Content-Length is the
    // size of the body, 4 for "BODY".
    EXPECT_EQ(buildRequest("SETUP", "10.0.0.7", 1, 1, "BODY"),
              "SETUP rtsp://10.0.0.7 RTSP/1.0\r\n"
              "CSeq: 1\r\n"
              "AspectRatio: 1\r\n"
              "Content-Length: 4\r\n"
              "User-Agent: Kavora (Kavora 1.0)\r\n"
              "\r\n"
              "BODY");
    // Without an aspect ratio its line is left out, and an empty body leaves out Content-Length.
    EXPECT_EQ(buildRequest("OPTIONS", "10.0.0.7", 65535, std::nullopt, {}),
              "OPTIONS rtsp://10.0.0.7 RTSP/1.0\r\n"
              "CSeq: 65535\r\n"
              "User-Agent: Kavora (Kavora 1.0)\r\n"
              "\r\n");
    // An aspect ratio of 0 is still written, unlike an absent one. Extra headers follow User-Agent
    // in the order given, not sorted: X-One comes before A-Two.
    EXPECT_EQ(buildRequest("SET_PARAMETER", "h", 0, 0, {}, {{"X-One", "1"}, {"A-Two", "2"}}),
              "SET_PARAMETER rtsp://h RTSP/1.0\r\nCSeq: 0\r\nAspectRatio: 0\r\n"
              "User-Agent: Kavora (Kavora 1.0)\r\nX-One: 1\r\nA-Two: 2\r\n\r\n");
}

TEST(MirrorControlMessages, BodiesAreBinaryPropertyListsThatPlistlibReads) {
    const QStringList read =
        readByPlistlib({videoSetupBody("Café Mac", false), videoSetupBody("Café Mac", true),
                        audioSetupBody(), teardownBody()});
    ASSERT_EQ(read.size(), 4);
    // The machine name travels as raw data, which the reading shows in hex. The accented letter
    // takes two UTF-8 bytes, c3a9, so the eight characters become nine bytes.
    const QString name = QByteArray("Café Mac").toHex();
    EXPECT_EQ(read[0],
              R"(bplist00 {"streams": [{"MacOSXStream": true, "machine_name": {"data": ")" + name +
                  R"("}, "type": 110}]})");
    EXPECT_EQ(read[1], R"(bplist00 {"streams": [{"MacOSXStream": true, "extend_screen": 1, )"
                       R"("machine_name": {"data": ")" +
                           name + R"("}, "type": 110}]})");
    EXPECT_EQ(read[2], R"(bplist00 {"streams": [{"audioFormat": 16777216, "type": 96}]})");
    EXPECT_EQ(read[3], R"(bplist00 {"streams": [{"type": 110}]})");
}

TEST(MirrorControlMessages, TheAudioDataPortOfTheAnswer) {
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        "<key>streams</key><array><dict><key>dataPort</key><integer>7011</integer></dict>"
        "</array></dict></plist>";
    struct Case {
        const char* what;
        QByteArray body;
        std::optional<std::int64_t> port;
    };
    const Case cases[] = {
        {"binary", fake::FakeMirrorControlPort::audioSetupAnswerBody(6002), 6002},
        {"XML", xml, 7011},
        {"out of range is returned as it stands",
         fake::FakeMirrorControlPort::audioSetupAnswerBody(70000), 70000},
        {"no property list", "not a plist", std::nullopt},
        {"empty", {}, std::nullopt},
        {"no streams", videoSetupBody("x", false).replace("streams", "streamz"), std::nullopt},
        {"no dataPort", audioSetupBody(), std::nullopt},
        {"numeric text", fake::FakeMirrorControlPort::audioSetupAnswerXml("<string>7011</string>"),
         7011},
        {"text with a NUL is no port (and no abort)",
         fake::FakeMirrorControlPort::audioSetupAnswerXml(QByteArray("<string>70\0"
                                                                     "11</string>",
                                                                     22)),
         std::nullopt},
        {"a NUL alone",
         fake::FakeMirrorControlPort::audioSetupAnswerXml(QByteArray("<string>\0</string>", 18)),
         std::nullopt},
        {"a dictionary", fake::FakeMirrorControlPort::audioSetupAnswerXml("<dict/>"), std::nullopt},
        {"streams of the wrong type",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>streams</key>"
         "<string>x</string></dict></plist>",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(audioDataPort(c.body), c.port);
    }
}

TEST(MirrorControlMessages, EncoderChangeTable) {
    struct Case {
        const char* what;
        const char* body;
        std::optional<EncoderRequest> change;
    };
    // Takes the values in the order the JSON rows mostly use, whereas EncoderRequest wants the two
    // key-frame values first and the size after them.
    const auto map = [](std::int64_t w, std::int64_t h, std::int64_t fps, std::int64_t idr,
                        std::int64_t bitrate, std::int64_t interval) {
        return EncoderRequest{idr, interval, EncoderRequest::Size{w, h, fps, bitrate}};
    };
    // A change needs an odd feature word: 1 and 3 pass, 2 does not. Text is read up to its first
    // non-digit after leading blanks, so " 720" gives 720 and "25fps" gives 25. A width of 16
    // voids the size part alone, and idr_req 1 still gets through; a missing width voids the whole
    // change.
    const Case cases[] = {
        {"all values",
         R"({"casting_win_width":1280,"casting_win_height":720,"Framerate":30,"feature":1,)"
         R"("bitrate":4000000,"i-interval":2000,"idr_req":1})",
         map(1280, 720, 30, 1, 4000000, 2000)},
        {"a negative frame rate becomes 20",
         R"({"casting_win_width":1920,"casting_win_height":1080,"Framerate":-5,"feature":3})",
         map(1920, 1080, 20, 0, 0, 0)},
        {"frame rate 0 changes nothing",
         R"({"casting_win_width":1920,"casting_win_height":1080,"Framerate":0,"feature":1})",
         std::nullopt},
        {"an even feature word changes nothing",
         R"({"casting_win_width":1920,"casting_win_height":1080,"Framerate":30,"feature":2})",
         std::nullopt},
        {"missing bitrate is 0",
         R"({"casting_win_width":800,"casting_win_height":600,"Framerate":15,"feature":1,)"
         R"("idr_req":1})",
         map(800, 600, 15, 1, 0, 0)},
        {"numeric text counts",
         R"({"casting_win_width":"1280","casting_win_height":" 720","Framerate":"25fps",)"
         R"("feature":"1"})",
         map(1280, 720, 25, 0, 0, 0)},
        {"no width", R"({"casting_win_height":720,"Framerate":30,"feature":1})", std::nullopt},
        {"a size out of range keeps only the key-frame values",
         R"({"casting_win_width":16,"casting_win_height":720,"Framerate":30,"feature":1,)"
         R"("idr_req":1})",
         EncoderRequest{1, 0, std::nullopt}},
        {"not JSON", "RTSP/1.0 200 OK", std::nullopt},
        {"a JSON array", "[1,2]", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(encoderChange(QString::fromUtf8(c.body), "whole answer"), c.change);
    }
}

TEST(MirrorControlMessages, HeartbeatTicksWhileWritesWaitNeitherSendNorCount) {
    // Ticks run as the client runs them, none answered; each case is the waiting writes per
    // tick, and the tick on which the connection is given up (0: never, within the run).
    struct Case {
        const char* what;
        std::vector<int> waiting;
        int timedOutOnTick;
        int sent;
    };
    const Case cases[] = {
        {"an idle link: the seventh tick ends it", std::vector<int>(7, 0), 7, 6},
        {"one write behind the current one still sends", std::vector<int>(7, 1), 7, 6},
        {"a congested link is kept for as long as it is congested", std::vector<int>(30, 2), 0, 0},
        {"the count resumes where it was once the queue drains",
         {0, 0, 0, 5, 5, 5, 5, 5, 5, 5, 5, 0, 0, 0, 0},
         15,
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int64_t unanswered = 0;
        int sent = 0;
        int timedOutOnTick = 0;
        for (std::size_t tick = 0; tick < c.waiting.size() && !timedOutOnTick; ++tick) {
            switch (heartbeatTick(unanswered, c.waiting[tick])) {
                case HeartbeatTick::TimedOut:
                    timedOutOnTick = int(tick) + 1;
                    break;
                case HeartbeatTick::Send:
                    ++unanswered;
                    ++sent;
                    break;
                case HeartbeatTick::Skip:
                    break;
            }
        }
        EXPECT_EQ(timedOutOnTick, c.timedOutOnTick);
        EXPECT_EQ(sent, c.sent);
    }
}

TEST(RtspAnswerReader, AnswersAreFramedByTheirLength) {
    const QByteArray first = "RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n";
    const QByteArray second = "RTSP/1.0 200 OK\r\ncontent-LENGTH: 5\r\nCSeq: 2\r\n\r\nhello";
    const QByteArray third = "RTSP/1.0 200 OK\r\nCSeq: 3\r\nContent-Length:3\r\n\r\nabc";

    RtspAnswerReader reader;
    // Split anywhere: nothing is taken before it is whole.
    const QByteArray all = first + second + third;
    // One feed() may complete no answer or several, so results are gathered over all pieces. The
    // first answer is 28 bytes and ends on a cut; the second ends at byte 80, so the piece
    // starting at 77 holds "llo" and the "RTSP" of the third. The reader must keep those four
    // bytes for the next call.
    std::vector<RtspAnswerReader::Answer> got;
    for (qsizetype at = 0; at < all.size(); at += 7)
        for (auto& a : reader.feed(all.mid(at, 7)))
            got.push_back(a);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].head, first);
    EXPECT_EQ(got[0].body, "");
    EXPECT_EQ(got[1].body, "hello");
    EXPECT_EQ(got[2].body, "abc");

    // Merged into one read: all three, in order.
    RtspAnswerReader merged;
    const auto together = merged.feed(all);
    ASSERT_EQ(together.size(), 3u);
    EXPECT_EQ(together[1].body, "hello");
}

TEST(RtspAnswerReader, AnOversizedBodyIsSkippedNotLeftInTheStream) {
    RtspAnswerReader reader;
    const QByteArray big(5000, 'x');
    const QByteArray next = "RTSP/1.0 200 OK\r\nCSeq: 2\r\n\r\n";
    // The answer is handed out as soon as its head is complete, with 2000 body bytes still to
    // come, so the caller isn't kept waiting for a body it won't get.
    auto got = reader.feed("RTSP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + big.left(3000));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].bodySkipped);
    EXPECT_TRUE(got[0].body.isEmpty());
    // The reader has to remember across calls how much is left to skip. If it forgot, the
    // remaining 2000 bytes would be taken for the start of the next head.
    got = reader.feed(big.mid(3000) + next);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].head, next);
    EXPECT_FALSE(got[0].bodySkipped);
}

TEST(RtspAnswerReader, ContentLengthValues) {
    struct Case {
        const char* head;
        qint64 length;
    };
    // The header name matches in any letter case but only as a whole, so X-Content-Length doesn't
    // count. Negative or non-numeric values give 0, while a number too large for 64 bits saturates
    // instead of becoming 0, which would leave its body to be read as the next head.
    const Case cases[] = {
        {"RTSP/1.0 200 OK\r\nContent-Length: 12\r\n\r\n", 12},
        {"RTSP/1.0 200 OK\r\ncontent-length:12\r\n\r\n", 12},
        {"RTSP/1.0 200 OK\r\nContent-Length: -4\r\n\r\n", 0},
        {"RTSP/1.0 200 OK\r\nContent-Length: many\r\n\r\n", 0},
        {"RTSP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", INT64_MAX},
        {"RTSP/1.0 200 OK\r\nX-Content-Length: 12\r\n\r\n", 0},
        {"RTSP/1.0 200 OK\r\n\r\n", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RtspAnswerReader::contentLength(c.head), c.length) << c.head;
}

TEST(RtspAnswerReader, CSeqValues) {
    struct Case {
        const char* head;
        std::optional<std::int32_t> cseq;
    };
    const Case cases[] = {
        {"RTSP/1.0 200 OK\r\nCSeq: 7\r\n\r\n", 7},
        {"RTSP/1.0 200 OK\r\ncseq:65535\r\n\r\n", 65535},
        {"RTSP/1.0 200 OK\r\nCSeq: 65536\r\n\r\n", -1},  // no request has it
        {"RTSP/1.0 200 OK\r\nCSeq: -1\r\n\r\n", -1},
        {"RTSP/1.0 200 OK\r\nCSeq: 3x\r\n\r\n", -1},
        {"RTSP/1.0 200 OK\r\nCSeq:\r\n\r\n", -1},
        {"RTSP/1.0 200 OK\r\nX-CSeq: 3\r\n\r\n", std::nullopt},
        {"CSeq: 3\r\n\r\n", std::nullopt},  // the status line is no header
        {"RTSP/1.0 200 OK\r\n\r\n", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RtspAnswerReader::cseq(c.head), c.cseq) << c.head;
}

TEST(RtspAnswerReader, HeaderLinesThatNeverEndAreDropped) {
    RtspAnswerReader reader;
    // One byte over the limit with no blank line empties the buffer. The answer that follows must
    // then come out without any leading 'h'.
    EXPECT_TRUE(reader.feed(QByteArray(RtspAnswerReader::kMaxHeadBytes + 1, 'h')).empty());
    const auto got = reader.feed("RTSP/1.0 200 OK\r\n\r\n");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].head, "RTSP/1.0 200 OK\r\n\r\n");
}
