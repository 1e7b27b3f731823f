/*
 * Tests a scriptable fake receiver from the inside out. Framers first cut a byte stream into
 * messages, and a reply script then picks an answer for each message. Ports join the two over
 * loopback sockets and record what arrives, and at the end the standalone executable runs as a
 * child process. The socket tests share one thread with the ports they talk to, so bytes move only
 * while test::waitUntil or test::spin runs, and received text is compared only after such a wait.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <mutex>

#include "fakereceiver/FakeCommandPort.h"
#include "fakereceiver/FakeDirectCastPort.h"
#include "fakereceiver/FakeHandshakeReplies.h"
#include "fakereceiver/FakeSessionControlPort.h"
#include "streamserver/airplay_raopservice.h"
#include "support/TestUtil.h"

using namespace kavora;
using namespace kavora::fake;

namespace {

// Feeds the bytes to a framer in pieces of every size and returns the messages it cut.
QList<QByteArray> cut(const Framer& framer, const QByteArray& stream, int piece) {
    // A framer returns the length of the complete message at the front of pending, or 0 when more
    // bytes are needed, which ends the inner loop. That loop is needed because one piece can
    // complete several messages. An unfinished tail stays in pending and is not returned.
    QList<QByteArray> messages;
    QByteArray pending;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        pending += stream.mid(at, piece);
        while (const qsizetype length = framer(pending)) {
            messages << pending.left(length);
            pending.remove(0, length);
        }
    }
    return messages;
}

// The constructor blocks until the connection is up or has failed and does not report which, so
// the same type also serves for a port that refuses. Replies pile up in received, and tests clear
// it when they want to compare the next answer alone.
struct Client {
    QTcpSocket socket;
    QByteArray received;
    explicit Client(quint16 port) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost("127.0.0.1", port);
        socket.waitForConnected(5000);
    }
    // The flush hands the bytes to the system at once instead of at the next turn of the event
    // loop, so two sends with a spin between them reach the port as separate arrivals.
    void send(const QByteArray& bytes) {
        socket.write(bytes);
        socket.flush();
    }
};

}  // namespace

TEST(FakeReceiverFraming, CommandsSplitOnTheirShape) {
    // The list is both the input and the expected result, so each message must come back with its
    // line ends intact. Cutting CHECKPASSWORD at its first empty line would give 17 of its 19
    // bytes and leave a stray line end in front of TVMirrorStart.
    const QList<QByteArray> commands = {
        "CHECKPASSWORD\r\n\r\n\r\n",  // an empty field before the empty line
        "TVMirrorStart\r\n0\r\n",     // ends after its last field
        "GETPASSWORDCONFIG\r\nkavora\r\n\r\n",
        "MIRRORTOUCHEVENT\r\n0\r\n{640,360}\r\n",
        "SWICHEVENT\r\n1\r\n\r\n",
        "TOUCHLOGNPRESS\r\n{1,2}\r\n",
        "PEN_STYLE\r\n-1\r\n5\r\n\r\n",
        "somethingNew\r\na\r\nb\r\n\r\n",  // unknown: up to its empty line
        "TVMirrorStop\r\n0\r\n",
    };
    QByteArray stream;
    for (const QByteArray& c : commands)
        stream += c;
    const Framer framer = textCommandFramer(FakeCommandPort::commandShapes());
    // Size 1 splits every line end in two, 2 and 7 put the cuts in shifting places, and 1000
    // delivers the whole 197-byte stream at once, so that the framer must find nine messages in
    // one buffer.
    for (const int piece : {1, 2, 7, 1000}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(cut(framer, stream, piece), commands);
    }
}

TEST(FakeReceiverFraming, LinesAndRtspRequests) {
    // The newline belongs to the message, and the third line has none yet, so it is held back
    // rather than returned.
    EXPECT_EQ(cut(lineFramer(), "{\"a\":1}\n{}\n{\"b\"", 3),
              (QList<QByteArray>{"{\"a\":1}\n", "{}\n"}));
    // The second request declares 5 bytes and its body is a brace and two line ends, exactly 5, so
    // the framer has to count the body instead of looking for an empty line. Its lower-case header
    // must be recognised too, and the third request, without a length, ends at its empty line.
    const QList<QByteArray> requests = {
        "OPTIONS rtsp://1.2.3.4 RTSP/1.0\r\nCSeq: 0\r\nContent-Length: 0\r\n\r\n",
        "POST x RTSP/1.0\r\ncontent-length: 5\r\n\r\n{\r\n\r\n",  // a body holding an empty line
        "GET y RTSP/1.0\r\n\r\n",
    };
    QByteArray stream;
    for (const QByteArray& r : requests)
        stream += r;
    for (const int piece : {1, 5, 1000})
        EXPECT_EQ(cut(rtspFramer(), stream, piece), requests) << piece;
}

TEST(FakeReceiverScript, RulesFireInOrderAndUseUpTheirTimes) {
    ReplyScript script;
    ReplyRule once = replyWith(startsWith("ping"), "first pong");
    // Both rules match "ping" and the one added first wins. After one use it is spent, so the
    // second "ping" falls through to the later rule.
    once.times = 1;
    script.add(once);
    script.add(replyWith(contains("ping"), "pong"));
    // With no reply function set, the action carries empty bytes and only the close flag. That
    // differs from "other" below, which matches no rule and gives no action at all.
    ReplyRule closing;
    closing.match = contains("bye");
    closing.close = true;
    script.add(closing);

    EXPECT_EQ(script.onMessage("ping")->bytes, "first pong");
    EXPECT_EQ(script.onMessage("ping")->bytes, "pong");
    EXPECT_FALSE(script.onMessage("other").has_value());
    const auto bye = script.onMessage("bye");
    ASSERT_TRUE(bye);
    EXPECT_TRUE(bye->bytes.isEmpty());
    EXPECT_TRUE(bye->close);
    EXPECT_FALSE(script.onConnect().has_value());
    // Silence overrides the rules: the "pong" rule would still match here.
    script.setSilent(true);
    EXPECT_FALSE(script.onMessage("ping").has_value());
}

TEST(FakeReceiverScript, TheTextForm) {
    QString error;
    // The text form is pattern, reply and optional action, separated by arrows. The raw string
    // passes the backslashes on as typed, so it is the parser that turns \x41 into A and the
    // double backslash into one.
    auto rule =
        ReplyScript::parse(R"(^GETPASSWORDCONFIG\r\n=>noPassword\r\n\x41\\=>close)", &error);
    ASSERT_TRUE(rule) << error.toStdString();
    ReplyScript script;
    script.add(*rule);
    const auto action = script.onMessage("GETPASSWORDCONFIG\r\nkavora\r\n\r\n");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->bytes, "noPassword\r\nA\\");
    EXPECT_TRUE(action->close);
    // The caret in the pattern is a real anchor, so one character in front of the command prevents
    // the match.
    EXPECT_FALSE(script.onMessage("xGETPASSWORDCONFIG\r\n").has_value());

    // An empty middle part means no reply, so the reply function stays unset while the reset flag
    // is taken from the third part.
    auto resetting = ReplyScript::parse("^CameraStop=>=>reset", &error);
    ASSERT_TRUE(resetting) << error.toStdString();
    EXPECT_TRUE(resetting->reset);
    EXPECT_FALSE(resetting->close);
    EXPECT_FALSE(resetting->reply);

    auto greeting = ReplyScript::parse("@connect=>hello\\n", &error);
    ASSERT_TRUE(greeting);
    EXPECT_TRUE(greeting->onConnect);

    for (const char* bad : {"no arrow", "=>empty pattern", "(=>bad regex", "a=>b=>later"}) {
        // Cleared in every round, since the text of the previous failure would otherwise satisfy
        // the check that this one explains itself.
        error.clear();
        EXPECT_FALSE(ReplyScript::parse(bad, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
    // Bytes outside printable ASCII come out as two-digit hex, so arbitrary traffic can be printed
    // on one line.
    EXPECT_EQ(escapeBytes("a\r\n\t\\\x01\xc3"), R"(a\r\n\t\\\x01\xc3)");
}

TEST(FakeReceiverPorts, RecordEveryConnectionAndAnswerAsScripted) {
    FakeCommandPort port;
    // Port 0 lets the system choose a free port, and port() then tells which one it got.
    ASSERT_TRUE(port.listen("127.0.0.1", 0));
    ASSERT_NE(port.port(), 0);
    port.script().add(replyWith(startsWith("GETPASSWORDCONFIG\r\n"), "answer\r\n"));
    ReplyRule greet;
    greet.onConnect = true;
    greet.reply = [](const QByteArray&) { return QByteArray("hi\r\n"); };
    port.script().add(greet);

    Client one(port.port()), two(port.port());
    // A client can be connected before the port has accepted it, so the test waits for both.
    // Connections are numbered from 1 in the order they opened, which makes "one" number 1 and
    // "two" number 2.
    ASSERT_TRUE(test::waitUntil([&] { return port.recording().connectionCount() == 2; }));
    // The command is cut inside its field, and the spin lets the first half arrive alone. The next
    // send completes it and brings a whole second command, so connection 1 must record exactly two
    // messages.
    one.send("GETPASSWORDCONFIG\r\nka");
    test::spin(30);
    one.send("vora\r\n\r\nTVMirrorStart\r\n0\r\n");
    two.send("DRAW\r\n1\r\n\r\n");
    ASSERT_TRUE(test::waitUntil([&] { return port.recording().messageCount() == 3; }));
    EXPECT_EQ(port.recording().messages(1),
              (QList<QByteArray>{"GETPASSWORDCONFIG\r\nkavora\r\n\r\n", "TVMirrorStart\r\n0\r\n"}));
    EXPECT_EQ(port.recording().messages(2), QList<QByteArray>{"DRAW\r\n1\r\n\r\n"});
    EXPECT_EQ(port.recording().bytes(1),
              "GETPASSWORDCONFIG\r\nkavora\r\n\r\nTVMirrorStart\r\n0\r\n");
    EXPECT_TRUE(port.recording().peer(1).startsWith("127.0.0.1:"));
    ASSERT_TRUE(test::waitUntil([&] { return one.received == "hi\r\nanswer\r\n"; }));
    EXPECT_EQ(two.received, "hi\r\n");

    port.send(2, "pushed");
    ASSERT_TRUE(test::waitUntil([&] { return two.received == "hi\r\npushed"; }));
    port.close(1);
    ASSERT_TRUE(test::waitUntil([&] { return port.recording().openConnectionCount() == 1; }));
    // A silent port still records: the count rises to 4. The spin afterwards gives an unwanted
    // answer time to show up before received is compared.
    port.script().setSilent(true);
    two.send("GETPASSWORDCONFIG\r\nkavora\r\n\r\n");
    ASSERT_TRUE(test::waitUntil([&] { return port.recording().messageCount() == 4; }));
    test::spin(50);
    EXPECT_EQ(two.received, "hi\r\npushed");

    port.stop();
    Client refused(port.port());
    ASSERT_TRUE(test::waitUntil(
        [&] { return refused.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(port.recording().connectionCount(), 2);
}

TEST(FakeReceiverPorts, SessionControlLinesByKey) {
    FakeSessionControlPort port;
    ASSERT_TRUE(port.listen("127.0.0.1", 0));
    // The rule looks for a key of the parsed object, not for text. The oddly spaced first line
    // therefore matches, "heartbeatx" does not, and the line that is no JSON is recorded without
    // an answer.
    ReplyRule heartbeat =
        replyWith(FakeSessionControlPort::hasKey("heartbeat"), "{\"heartbeat\":0}\n");
    port.script().add(heartbeat);
    Client client(port.port());
    client.send("{  \"heartbeat\" : 0}\n{\"heartbeatx\":1}\nnot json\n");
    ASSERT_TRUE(test::waitUntil([&] { return port.recording().messageCount() == 3; }));
    test::spin(50);
    EXPECT_EQ(client.received, "{\"heartbeat\":0}\n");
    // Valid JSON that is not an object counts as no message object.
    EXPECT_EQ(FakeSessionControlPort::parseLine("[1]"), std::nullopt);
}

TEST(FakeReceiverPorts, AnswersTheHandshakeAsAReceiverWould) {
    FakeCommandPort port;
    ASSERT_TRUE(port.listen("127.0.0.1", 0));
    HandshakeProfile profile;
    profile.name = "Hall";
    profile.feature = "1000140";
    profile.productType = "B2B";
    profile.passwordConfigured = true;
    profile.password = "SECRET";
    profile.serverInfoPieces = 3;
    // The gap is far longer than the 10 ms spin below, so the answer must still be incomplete at
    // that point. A gap close to the spin would make that check depend on timing.
    profile.pieceGapMs = 200;
    addHandshakeReplies(port.script(), profile);
    Client client(port.port());
    client.send("auth\r\nsdcard 56000 tapirus\r\n\r\nGETPASSWORDCONFIG\r\nkavora\r\n\r\n");
    ASSERT_TRUE(
        test::waitUntil([&] { return client.received == "auth ok\r\nconfiged password\r\n"; }));
    client.received.clear();
    client.send("getServerInfo\r\n1\r\n\r\n");
    const QByteArray info = R"({"feature":"1000140","name":"Hall","productType":"B2B"})"
                            "\n";
    EXPECT_EQ(serverInfoAnswer(profile), info);
    test::spin(10);
    EXPECT_LT(client.received.size(), info.size());  // the rest follows in later segments
    ASSERT_TRUE(test::waitUntil([&] { return client.received == info; }));
    client.received.clear();
    client.send("CHECKPASSWORD\r\nWRONG\r\n\r\nCHECKPASSWORD\r\nSECRET\r\n\r\n");
    ASSERT_TRUE(test::waitUntil([&] { return client.received == "failed\r\nsuccess\r\n"; }));

    ReplyScript closing;
    closing.add(closeOnConnect());
    EXPECT_TRUE(closing.onConnect()->close);
}

TEST(FakeReceiverExecutable, ExplainsItsOptions) {
    QString output;
    ASSERT_EQ(test::runProgram(KAVORA_FAKE_RECEIVER_PATH, {"--help"}, &output), 0);
    for (const char* option :
         {"--address", "--command-port", "--command-reply", "--command-silent",
          "--session-control-port", "--session-control-reply", "--direct-cast-port",
          "--direct-cast-reply", "--receiver-name", "--receiver-password"})
        EXPECT_TRUE(output.contains(option)) << option;
    // The exit status tells the failures apart: 2 for this address, 1 for a reply rule that does
    // not parse.
    EXPECT_EQ(test::runProgram(KAVORA_FAKE_RECEIVER_PATH, {"--address", "10.1.2.3"}), 2);
    EXPECT_EQ(test::runProgram(KAVORA_FAKE_RECEIVER_PATH,
                               {"--command-port", "0", "--command-reply", "no arrow"}),
              1);
}

TEST(FakeReceiverExecutable, RunsStandaloneAndPrintsWhatItReceives) {
    QProcess receiver;
    // A failing ASSERT returns from the test at once, so the child is ended by a destructor. It is
    // declared after the QProcess and thus destroyed before it.
    struct Stop {
        QProcess& process;
        ~Stop() {
            process.kill();  // the process this test started, by its handle
            process.waitForFinished();
        }
    } stop{receiver};
    receiver.setProcessChannelMode(QProcess::MergedChannels);
    receiver.start(KAVORA_FAKE_RECEIVER_PATH,
                   {"--command-port", "0", "--command-reply", "^CHECKPASSWORD\\r\\n=>ok\\r\\n",
                    "--session-control-port", "0"});
    ASSERT_TRUE(receiver.waitForStarted());
    QByteArray out;
    const QRegularExpression listening("command: listening on 127\\.0\\.0\\.1:(\\d+)");
    QRegularExpressionMatch match;
    // The port number is known only from the output. Text is collected across reads because one
    // read may end in the middle of a line.
    ASSERT_TRUE(test::waitUntil([&] {
        out += receiver.readAll();
        match = listening.match(QString::fromUtf8(out));
        return match.hasMatch() && out.contains("session-control: listening");
    }));
    Client client(match.captured(1).toUShort());
    client.send("CHECKPASSWORD\r\n\r\n\r\n");
    ASSERT_TRUE(test::waitUntil([&] { return client.received == "ok\r\n"; }));
    ASSERT_TRUE(test::waitUntil([&] {
        out += receiver.readAll();
        return out.contains("command #1 <- CHECKPASSWORD\\r\\n\\r\\n\\r\\n");
    }));
}

// The executable's back channel against the inbound stream server of this process: the screen
// stream's configuration and pictures arrive, and the stream ends with the preview's exit.
TEST(FakeReceiverExecutable, StreamsBackToTheInboundServer) {
    // The callbacks may come from another thread than the test's, so each access to the counters
    // takes the mutex.
    struct Seen {
        std::mutex mutex;
        int configs = 0, pictures = 0, exits = 0;
    } seen;
    _tag_IFPCallBack record{};
    record.user = &seen;
    // The record holds plain function pointers, so the lambdas capture nothing and reach the
    // counters through the user pointer. On stream 0 a zero flag counts as configuration and any
    // other value as a picture.
    record.on_video = [](int stream, const unsigned char*, uint32_t length, int flag, void* user,
                         const char*) {
        auto* s = static_cast<Seen*>(user);
        std::lock_guard guard(s->mutex);
        if (stream == 0 && length > 0) ++(flag ? s->pictures : s->configs);
    };
    record.on_preview_exit = [](const char*, void* user) {
        auto* s = static_cast<Seen*>(user);
        std::lock_guard guard(s->mutex);
        ++s->exits;
    };
    record.on_audio_init = [](void*, void*, int, int, int, const char*, int) -> void* {
        return nullptr;
    };
    record.on_audio_data = [](void*, void*, void*, const char*, const unsigned char*, int, int) {};
    record.on_audio_stop = [](void*, void*, void*, const char*, int) {};
    airplay_raopservice_options options;
    options.rtsp_port = 0;
    options.mirror_port = 0;
    airplay_raopservice_t service = airplay_raopservice_init_with_options(&record, &options);
    airplay_raopservice_start(service);
    const QString port = QString::number(airplay_raopservice_rtsp_port(service));
    QString output;
    // EXPECT rather than ASSERT, so that a failing child does not skip the destroy call below
    // while the service still holds pointers into this function's locals.
    EXPECT_EQ(test::runProgram(
                  KAVORA_FAKE_RECEIVER_PATH,
                  {"--stream-back-port", port, "--stream-back-seconds", "1", "--stream-back-exit"},
                  &output, 30000),
              0)
        << output.toStdString();
    airplay_raopservice_destroy(service);
    EXPECT_TRUE(output.contains("stream-back: ended the screen stream")) << output.toStdString();
    std::lock_guard guard(seen.mutex);
    EXPECT_GE(seen.configs, 1);
    // A loose lower bound for one second of streaming, so a slow machine still passes, whereas the
    // exit must be reported exactly once.
    EXPECT_GE(seen.pictures, 20);
    EXPECT_EQ(seen.exits, 1);
}
