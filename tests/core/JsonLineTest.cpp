/*
 * Checks how an object becomes one line on the session control channel and how such a line is read
 * back. jsonStringWithDict writes an indented form, jsonStrReplacelinebreak joins it into a line
 * ended by a single line feed, and dictionaryWithJsonString parses it again. The line feed marks
 * the end of a message, so none may remain inside it. One test sends a line through a real socket
 * and has Python parse it, so that writer and reader cannot merely agree on the same mistake.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalJson.h"
#include "core/KavoraGlobalSockets.h"
#include "core/PrettyJson.h"
#include "core/PythonOracle.h"
#include "fakereceiver/FakeSessionControlPort.h"
#include "support/LogCapture.h"
#include "support/SocketRecorder.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// Text that does not parse gives an empty object and no error, so the literals passed here must be
// valid JSON.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

}  // namespace

TEST(JsonLine, PrettyFormAndTheLineItBecomes) {
    struct Case {
        const char* name;
        QJsonObject dict;
        QByteArray pretty;
        QByteArray line;
    };
    QJsonObject numbers;
    // This is 2^53 + 1. Held as a double it would turn into 9007199254740992, so the integer must
    // stay an integer all the way.
    numbers["big"] = qint64(9007199254740993);  // beyond a double's exact integers
    numbers["half"] = 0.5;
    numbers["neg"] = -2.25;
    numbers["tenth"] = 0.1;
    numbers["whole"] = 3.0;
    // Only the breaks between tokens are removed; the indentation stays, which explains the runs
    // of spaces in the lines. A line feed inside a string is already written as a backslash and an
    // n, so joining does not touch it. Slashes and non-ASCII text are written unescaped, and 3.0
    // comes out as 3.
    const Case cases[] = {
        {"heartbeat", object(R"({"heartbeat":0})"), "{\n  \"heartbeat\" : 0\n}",
         "{  \"heartbeat\" : 0}\n"},
        {"empty", QJsonObject(), "{}", "{}\n"},
        {"nested", object(R"({"a":[1,{"b":true},[]],"c":{},"d":{"e":null,"f":false}})"),
         "{\n"
         "  \"a\" : [\n"
         "    1,\n"
         "    {\n"
         "      \"b\" : true\n"
         "    },\n"
         "    []\n"
         "  ],\n"
         "  \"c\" : {},\n"
         "  \"d\" : {\n"
         "    \"e\" : null,\n"
         "    \"f\" : false\n"
         "  }\n"
         "}",
         "{  \"a\" : [    1,    {      \"b\" : true    },    []  ],  \"c\" : {},  \"d\" : {    "
         "\"e\" : null,    \"f\" : false  }}\n"},
        {"escapes", object(R"({"s":"q\"b\\n\nt\tc\u0001/é漢"})"),
         "{\n  \"s\" : \"q\\\"b\\\\n\\nt\\tc\\u0001/\xc3\xa9\xe6\xbc\xa2\"\n}",
         "{  \"s\" : \"q\\\"b\\\\n\\nt\\tc\\u0001/\xc3\xa9\xe6\xbc\xa2\"}\n"},
        {"numbers", numbers,
         "{\n  \"big\" : 9007199254740993,\n  \"half\" : 0.5,\n  \"neg\" : -2.25,\n  \"tenth\" : "
         "0.1,\n  \"whole\" : 3\n}",
         "{  \"big\" : 9007199254740993,  \"half\" : 0.5,  \"neg\" : -2.25,  \"tenth\" : 0.1,  "
         "\"whole\" : 3}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> pretty = KavoraGlobal::jsonStringWithDict(c.dict);
        ASSERT_TRUE(pretty.has_value());
        EXPECT_EQ(pretty->toUtf8(), c.pretty);
        EXPECT_EQ(KavoraGlobal::jsonStrReplacelinebreak(*pretty).toUtf8(), c.line);
        // Leftover spaces and the final line feed must not disturb the parser.
        EXPECT_EQ(KavoraGlobal::dictionaryWithJsonString(QString::fromUtf8(c.line)), c.dict);
    }
}

TEST(JsonLine, AValueJsonCannotHoldGivesNoneAndALogLine) {
    test::LogCapture log;
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        // The bad number sits inside an array, so it must be found below the top level, and it
        // spoils the whole result and not just its own key.
        QJsonObject dict{{"ok", 1}, {"bad", QJsonArray{bad}}};
        EXPECT_EQ(KavoraGlobal::jsonStringWithDict(dict), std::nullopt);
    }
    EXPECT_EQ(log.count(), 2);
}

// Breaks are dropped first and the terminator is added last, so text that already ends in one does
// not get two: "a\nb\n" gives "ab\n". Empty text still becomes a line, "\n". A carriage return
// stays.
TEST(JsonLine, LineBreaksAreRemovedAndOneIsAppended) {
    const std::pair<QString, QString> cases[] = {
        {"a\nb\n", "ab\n"}, {"", "\n"}, {"\n\n", "\n"}, {"a\r\nb", "a\rb\n"},  // only line feeds go
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(KavoraGlobal::jsonStrReplacelinebreak(in), out) << in.toStdString();
}

// Valid JSON that is not an object is turned down with a log line, just like text that does not
// parse. Only empty text is turned down silently.
TEST(JsonLine, OnlyAnObjectIsADictionary) {
    struct Case {
        const char* text;
        bool isObject;
        int logLines;
    };
    const Case cases[] = {
        {"", false, 0},  // the empty text: none, and no log line
        {"[1,2]", false, 1},
        {"\"text\"", false, 1},
        {"7", false, 1},
        {"{\"a\":", false, 1},
        {"not json", false, 1},
        {"{\"a\":1}", true, 0},
        {"{  \"heartbeat\" : 0}\n", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new capture for each case, so the counts start from zero.
        test::LogCapture log;
        const std::optional<QJsonObject> dict = KavoraGlobal::dictionaryWithJsonString(c.text);
        EXPECT_EQ(dict.has_value(), c.isObject);
        EXPECT_EQ(log.count(), c.logLines);
    }
    EXPECT_EQ(KavoraGlobal::dictionaryWithJsonString(QString()), std::nullopt);
}

// A value with a line feed in it stays on one line on the wire, and a JSON reader nobody here
// wrote gives back the same object.
TEST(JsonLine, ALineRoundTripsThroughPythonsJson) {
    // No fixture here, so a socket left by another test is dropped by hand.
    KavoraGlobal::releaseSockets();
    fake::FakeSessionControlPort receiver;
    ASSERT_TRUE(receiver.listen("127.0.0.1", 0));
    test::SocketRecorder rec;
    ASSERT_TRUE(KavoraGlobal::createMasterConSocket("127.0.0.1", receiver.port(), &rec));

    // The raw string keeps the backslashes for the JSON parser, so "two\nlines" holds a real line
    // feed once parsed.
    const QJsonObject dict = object(R"({"fileName":"two\nlines \"quoted\" é漢😀",
        "clientInfo":{"name":"a/b\\c","list":[1,2.5,"x\ny"]},"heartbeat":0})");
    const std::optional<QString> json = KavoraGlobal::jsonStringWithDict(dict);
    ASSERT_TRUE(json);
    KavoraGlobal::sendCommandToReceive(KavoraGlobal::jsonStrReplacelinebreak(*json));
    ASSERT_TRUE(test::waitUntil([&] { return receiver.recording().messageCount() == 1; }));
    const QByteArray line = receiver.recording().messages().constFirst();
    // The value's own line feeds travel escaped, so the one raw line feed left is the terminator.
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_TRUE(line.endsWith('\n'));

    QString failure;
    const auto answers =
        test::runPythonOracle("json_line_oracle.py", {QString::fromUtf8(line)}, {}, &failure);
    ASSERT_TRUE(answers) << failure.toStdString();
    ASSERT_EQ(answers->size(), 1);
    // Compared as objects, because Python may lay out the text differently.
    EXPECT_EQ(QJsonDocument::fromJson(answers->constFirst().toUtf8()).object(), dict);
    KavoraGlobal::releaseSockets();
    test::spin(20);
}

// Unlike the dictionary functions, this accepts an array or a bare string at the top level. The
// error argument may be left out; when given, it is filled in on failure.
TEST(PrettyJson, WritesAnyJsonValue) {
    EXPECT_EQ(prettyJson(QJsonArray{1, "a"}), QByteArray("[\n  1,\n  \"a\"\n]"));
    EXPECT_EQ(prettyJson(QJsonValue("x")), QByteArray("\"x\""));
    QString error;
    EXPECT_EQ(prettyJson(QJsonValue(std::nan("")), &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
}
