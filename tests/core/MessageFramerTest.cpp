// The framing of the receiver's channels: messages cut across reads, several in one read, and
// the cap with its drop rule, for each of the three framings.
#include <gtest/gtest.h>

#include "core/MessageFramer.h"

using namespace kavora;
using Framing = MessageFramer::Framing;
using Messages = QList<QByteArray>;

TEST(MessageFramer, LinesAreWholeWhateverTheReads) {
    MessageFramer lines(Framing::Lines);
    EXPECT_EQ(lines.append("{\"a\":1}\n{\"b\""), Messages{"{\"a\":1}"});
    EXPECT_EQ(lines.append(":2}"), Messages{});
    EXPECT_EQ(lines.append("\n\n{\"c\":3}\n"), (Messages{"{\"b\":2}", "{\"c\":3}"}));
    EXPECT_EQ(lines.pendingSize(), 0);
    lines.append("half");
    lines.reset();
    EXPECT_EQ(lines.append("new\n"), Messages{"new"});
}

TEST(MessageFramer, AnOverlongLineIsDroppedUpToItsLineFeed) {
    MessageFramer lines(Framing::Lines, 16);
    EXPECT_EQ(lines.append(QByteArray(10, 'a')), Messages{});
    EXPECT_EQ(lines.append(QByteArray(10, 'b')), Messages{});  // past the cap
    EXPECT_EQ(lines.pendingSize(), 0);
    EXPECT_EQ(lines.append(QByteArray(30, 'c')), Messages{});  // still the same line
    EXPECT_EQ(lines.append("c\nok\n"), Messages{"ok"});
    EXPECT_EQ(lines.append(QByteArray(17, 'd') + "\nfine\n"), Messages{"fine"});
    EXPECT_EQ(lines.droppedCount(), 2);
    EXPECT_EQ(lines.append(QByteArray(16, 'e') + "\n"), Messages{QByteArray(16, 'e')});
}

TEST(MessageFramer, RepliesEndAtTheReadUnlessAnObjectWaitsForItsRest) {
    MessageFramer replies(Framing::Replies);
    EXPECT_EQ(replies.append("auth ok\r\n\nconfiged password\r\nsucc"),
              (Messages{"auth ok\r", "configed password\r", "succ"}));
    EXPECT_FALSE(replies.hasPending());  // only objects wait; a text line is taken as it is

    // An object in three reads, the last with the next line behind it.
    EXPECT_TRUE(replies.append(R"({"name":"R)").isEmpty());
    EXPECT_TRUE(replies.hasPending());
    EXPECT_TRUE(replies.append("\xc3").isEmpty());  // cut inside a UTF-8 character
    EXPECT_EQ(replies.append("\xa9\",\"feature\":\"100\"}\nsuccess\n"),
              (Messages{"{\"name\":\"R\xc3\xa9\",\"feature\":\"100\"}", "success"}));

    // A complete object at the end of a read is taken at once, also one with a '}' in a text.
    EXPECT_EQ(replies.append(R"({"name":"A"})"), Messages{R"({"name":"A"})"});
    EXPECT_EQ(replies.append(R"( {"name":"}")"), Messages{});
    EXPECT_EQ(replies.append("}"), Messages{R"( {"name":"}"})"});

    replies.append("{\"name\":\"");
    replies.reset();
    EXPECT_EQ(replies.append("success\n"), Messages{"success"});
}

TEST(MessageFramer, AWaitingReplyObjectIsDroppedAtItsCap) {
    MessageFramer replies(Framing::Replies);
    const QByteArray start = "{\"name\":\"";
    replies.append(start + QByteArray(MessageFramer::kDefaultMaxSize - start.size(), 'x'));
    EXPECT_TRUE(replies.hasPending());
    EXPECT_TRUE(replies.append("y").isEmpty());  // one byte over the cap
    EXPECT_FALSE(replies.hasPending());
    EXPECT_EQ(replies.droppedCount(), 1);
    EXPECT_EQ(replies.append("success\n"), Messages{"success"});
}

TEST(MessageFramer, ObjectsAmongOtherText) {
    struct Case {
        const char* name;
        QList<QByteArray> reads;
        Messages objects;
    };
    const Case cases[] = {
        {"plain", {"{\"command\":768}"}, {"{\"command\":768}"}},
        {"behind an answer",
         {"RTSP/1.0 200 OK\r\n\r\n{\"command\": 769 }\r\n"},
         {"{\"command\": 769 }"}},
        {"two in one read, both in order",
         {"{\"command\":768}RTSP/1.0 200 OK\r\n{\"command\":769}"},
         {"{\"command\":768}", "{\"command\":769}"}},
        {"braces and quotes inside texts",
         {R"({"note":"}{\"","list":[{"a":"]"}],"command":769})"},
         {R"({"note":"}{\"","list":[{"a":"]"}],"command":769})"}},
        {"cut in three", {"x{\"comm", "and\":", "768}{"}, {"{\"command\":768}"}},
        {"cut between the brace and its quote",
         {"ok {", "\"command\":768}"},
         {"{\"command\":768}"}},
        {"a brace without a quote is no start", {"{ \"a\":1} {{\"b\":2}"}, {"{\"b\":2}"}},
        {"nothing but text", {"RTSP/1.0 200 OK\r\n\r\n", "command: 768"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageFramer objects(Framing::JsonObjects);
        Messages got;
        for (const QByteArray& read : c.reads)
            got << objects.append(read);
        EXPECT_EQ(got, c.objects);
    }
}

TEST(MessageFramer, AnOverlongObjectIsDroppedUpToItsClosingBrace) {
    MessageFramer objects(Framing::JsonObjects, 32);
    EXPECT_EQ(objects.append("{\"command\":\"" + QByteArray(40, 'x')), Messages{});
    EXPECT_EQ(objects.pendingSize(), 0);
    // Its end, with a brace inside its text, and the next object in the same read.
    EXPECT_EQ(objects.append("}\"}{\"command\":768}"), Messages{"{\"command\":768}"});
    EXPECT_EQ(objects.droppedCount(), 1);
    objects.append("{\"comm");
    objects.reset();
    EXPECT_EQ(objects.append("and\":1}{\"command\":769}"), Messages{"{\"command\":769}"});
}
