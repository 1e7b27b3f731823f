#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "core/InputLimits.h"
#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalCommands.h"
#include "core/KavoraGlobalSockets.h"
#include "core/NetworkPorts.h"
#include "core/UserDefaultsKeys.h"
#include "fakereceiver/FakeCommandPort.h"
#include "platform/AsyncSocket.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/SocketRecorder.h"
#include "support/TestUtil.h"

using namespace kavora;
using kavora::fake::FakeCommandPort;
using kavora::test::LogCapture;
using kavora::test::SocketRecorder;

namespace {

// Puts the process under a German locale (decimal comma) for C and Qt alike, building the C
// locale into a private folder when the machine has none.
class GermanLocale {
public:
    // Tries an installed locale first. With -c, localedef can write a usable locale and still exit
    // with 1 for warnings, so any non-negative result is accepted here and the probe below decides
    // whether it worked.
    GermanLocale() {
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            if (test::runProgram("localedef", {"-c", "-i", "de_DE", "-f", "UTF-8",
                                               dir_.file("de_DE.UTF-8")}) >= 0) {
                // The C library searches this folder for locales, so it must be set before
                // setlocale is tried again.
                qputenv("LOCPATH", dir_.path().toUtf8());
                std::setlocale(LC_ALL, "de_DE.UTF-8");
            }
        }
        // Tests the effect and not the return codes: 0.5 prints as "0,500000" under a decimal
        // comma and as "0.500000" otherwise.
        char probe[32];
        std::snprintf(probe, sizeof probe, "%f", 0.5);
        cLocaleIsGerman_ = QByteArray(probe) == "0,500000";
        // Qt keeps its own default locale, so changing the C locale alone would not cover numbers
        // formatted through QLocale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    // The body runs before dir_ is destroyed, so the process has left the private locale by the
    // time its folder goes away.
    ~GermanLocale() {
        std::setlocale(LC_ALL, "C");
        qunsetenv("LOCPATH");
        QLocale::setDefault(QLocale::c());
    }
    bool cLocaleIsGerman() const { return cLocaleIsGerman_; }

private:
    test::TempDir dir_;
    bool cLocaleIsGerman_ = false;
};

struct CommandSocketTest : ::testing::Test {
    void SetUp() override {
        KavoraGlobal::resetForTesting();
        KavoraGlobal::releaseSockets();
        // A word left in the settings would change the bytes that auth sends.
        UserDefaults::standard().removeObjectForKey(kKavoraAuthorizationWord);
        ASSERT_TRUE(fake.listen("127.0.0.1", 0));
        NetworkPorts::current().command = fake.port();
    }
    void TearDown() override {
        KavoraGlobal::releaseSockets();
        NetworkPorts::reset();
        KavoraGlobal::resetForTesting();
        test::spin(20);  // the released sockets end on the main thread
    }
    // Waits until the delegate has heard of the connection, which can be before the receiver has
    // counted it; tests that use connection numbers wait for that separately. Failures are
    // reported with EXPECT because ASSERT cannot be used in a function that returns a value.
    KavoraGlobal::SocketPtr connectCommandSocket(SocketRecorder* delegate) {
        auto socket =
            KavoraGlobal::CreateSocket("127.0.0.1", NetworkPorts::current().command, delegate);
        EXPECT_TRUE(socket);
        EXPECT_TRUE(test::waitUntil([&] { return delegate->isConnected(); }));
        return socket;
    }
    // Counts over all connections since the fixture started, so callers pass a running total and
    // not the number of new messages.
    bool waitMessages(int count) {
        return test::waitUntil([&] { return fake.recording().messageCount() >= count; });
    }

    FakeCommandPort fake;
};

struct CommandCase {
    const char* name;
    std::function<void(AsyncSocket* previewSocket)> send;
    QByteArray bytes;
    long writeTag;
};

// A command of the command socket (the preview socket is not used).
template <typename Fn>
std::function<void(AsyncSocket*)> onCommandSocket(Fn fn) {
    return [fn](AsyncSocket*) { fn(); };
}

const QString kNonAscii = QString::fromUtf8("é漢😀");  // 1 + 1 + 2 UTF-16 units, 9 UTF-8 bytes

}  // namespace

// Sends every command and builder once, one after the other, answers each, and compares the
// bytes the receiver got, the write tags, and that each command left exactly one read (tag 0)
// for its answer. Run under a German locale: numbers must still carry a decimal point.
TEST_F(CommandSocketTest, CommandsAndBuildersAreByteExact) {
    const GermanLocale german;
    // Without the C locale the test still runs, since the Qt half of the locale is in force either
    // way.
    if (!german.cLocaleIsGerman()) std::fprintf(stderr, "note: no German C locale here\n");

    // The password is passed on verbatim: quotes and "%@" are not interpreted, and "ä" becomes the
    // two UTF-8 bytes C3 A4. An empty password is still sent, as an empty line.
    const CommandCase commandSocketCases[] = {
        {"password config", onCommandSocket(KavoraGlobal::checkIfPaswExist),
         "GETPASSWORDCONFIG\r\nkavora\r\n\r\n", 0},
        {"empty password", onCommandSocket([] { KavoraGlobal::checkPassword(""); }),
         "CHECKPASSWORD\r\n\r\n\r\n", 0},
        {"password as typed", onCommandSocket([] { KavoraGlobal::checkPassword("p\"ä %@ 1"); }),
         "CHECKPASSWORD\r\np\"\xc3\xa4 %@ 1\r\n\r\n", 0},
        {"authorization", onCommandSocket(KavoraGlobal::auth),
         "auth\r\nsdcard 56000 tapirus\r\n\r\n", 0},
    };
    // Coordinates carry six decimals, so 640.5 becomes "640.500000", and colours and key codes
    // keep their sign. The length in CONTENT is the caller's count of UTF-16 units: the non-ASCII
    // text is announced as 4 although 9 bytes follow. Starting a drawing is tagged 111, but
    // stopping it 0.
    const CommandCase previewCases[] = {
        {"draw on", [](AsyncSocket* s) { KavoraGlobal::startOrStopAnnotation(1, s); },
         "DRAW\r\n1\r\n\r\n", 111},
        {"draw off", [](AsyncSocket* s) { KavoraGlobal::startOrStopAnnotation(0, s); },
         "DRAW\r\n0\r\n\r\n", 0},
        {"pen style", [](AsyncSocket* s) { KavoraGlobal::setAnnotationColor(-16776961, 5, s); },
         "PEN_STYLE\r\n-16776961\r\n5\r\n\r\n", 222},
        {"paint move", [](AsyncSocket* s) { KavoraGlobal::sendMsgAction(2, 640.5f, 360.0f, s); },
         "PAINT_MSG\r\n2 640.500000 360.000000\r\n\r\n", 333},
        {"paint fractions",
         [](AsyncSocket* s) { KavoraGlobal::sendMsgAction(0, 0.1f, -1279.875f, s); },
         "PAINT_MSG\r\n0 0.100000 -1279.875000\r\n\r\n", 333},
        {"clear", [](AsyncSocket* s) { KavoraGlobal::clearAnnotation(s); }, "CLEAR\r\ntrue\r\n\r\n",
         444},
        {"content ascii", [](AsyncSocket* s) { KavoraGlobal::inputKeyBoard(1, 2, "ab", s); },
         "CONTENT\r\n1\r\n2 ab\r\n\r\n", 888},
        {"content non-ascii",
         [](AsyncSocket* s) { KavoraGlobal::inputKeyBoard(1, kNonAscii.size(), kNonAscii, s); },
         "CONTENT\r\n1\r\n4 \xc3\xa9\xe6\xbc\xa2\xf0\x9f\x98\x80\r\n\r\n", 888},
        {"key return", [](AsyncSocket* s) { KavoraGlobal::enterKeyCode(66, s); },
         "KEYEVENT\r\n66\r\n\r\n", 999},
        {"key negative", [](AsyncSocket* s) { KavoraGlobal::enterKeyCode(-32768, s); },
         "KEYEVENT\r\n-32768\r\n\r\n", 999},
    };

    // Runs the cases on one connection; left is how many reads still wait once each is answered.
    auto run = [&](auto& cases, SocketRecorder& rec, AsyncSocket* previewSocket, int connection,
                   int left) {
        QList<QByteArray> expected;
        QList<long> tags;
        int answered = 0;
        for (const CommandCase& c : cases) {
            SCOPED_TRACE(c.name);
            // The total before the send, so the wait also works in the second run, where the first
            // run's messages are already counted.
            const int before = fake.recording().messageCount();
            c.send(previewSocket);
            ASSERT_TRUE(waitMessages(before + 1));
            expected << c.bytes;
            tags << c.writeTag;
            EXPECT_EQ(fake.recording().messages(connection).constLast(), c.bytes);
            fake.send(connection, "answer\r\n");
            ++answered;
            // Each answer is read before the next command goes out; otherwise two answers could
            // arrive together and satisfy one read.
            ASSERT_TRUE(test::waitUntil([&] { return rec.readCount() == answered; }));
        }
        EXPECT_EQ(fake.recording().messages(connection), expected);
        // The receiver can have the bytes before the delegate is told of the write, so the tags
        // are awaited.
        EXPECT_TRUE(test::waitUntil([&] { return rec.writeTags() == tags; }));
        // Uses up the reads still waiting, to prove that there are exactly this many. On the
        // command socket, four commands and the opening read make five reads for four answers,
        // which leaves one.
        for (int i = 0; i < left; ++i) {
            fake.send(connection, "pushed\r\n");
            ++answered;
            ASSERT_TRUE(test::waitUntil([&] { return rec.readCount() == answered; }));
        }
        fake.send(connection, "unasked\r\n");  // no read left for it
        test::spin(150);
        EXPECT_EQ(rec.readCount(), answered);
        // Parentheses matter: this is a list of answered zeros, while braces would make the two
        // elements answered and 0.
        EXPECT_EQ(rec.readTags(), QList<long>(answered, 0));
        EXPECT_FALSE(rec.isDisconnected());
    };

    SocketRecorder commandRec;
    connectCommandSocket(&commandRec);
    // The read that CreateSocket queued takes the first answer, so the last command's read waits.
    run(commandSocketCases, commandRec, nullptr, 1, 1);

    // A receiver-screen window's own connection, delivering on its queue.
    SocketRecorder previewRec;
    AsyncSocket preview(&previewRec, std::make_shared<SerialQueue>("preview"));
    ASSERT_TRUE(preview.connectToHost("127.0.0.1", fake.port()));
    // The command socket is connection 1, so the preview must be counted as 2 before the run
    // addresses it by that number.
    ASSERT_TRUE(test::waitUntil([&] { return fake.recording().connectionCount() == 2; }));
    run(previewCases, previewRec, &preview, 2, 0);
}

TEST_F(CommandSocketTest, TheAnnotationFlagFollowsTheDrawCommand) {
    SocketRecorder rec;
    AsyncSocket preview(&rec);
    ASSERT_TRUE(preview.connectToHost("127.0.0.1", fake.port()));
    KavoraGlobal::startOrStopAnnotation(1, &preview);
    EXPECT_TRUE(KavoraGlobal::getIsAnnotation());
    KavoraGlobal::startOrStopAnnotation(0, &preview);
    EXPECT_FALSE(KavoraGlobal::getIsAnnotation());
    // Without a connection nothing is sent, but the value is stored all the same.
    KavoraGlobal::startOrStopAnnotation(1, nullptr);
    EXPECT_TRUE(KavoraGlobal::getIsAnnotation());
    KavoraGlobal::startOrStopAnnotation(0, nullptr);
    EXPECT_FALSE(KavoraGlobal::getIsAnnotation());
}

// A blank line ends a message, so a break inside the password could start a second command. Sent
// as it is, the first password would become "CHECKPASSWORD\r\ns3cret\r\n\r\n" followed by a
// complete DRAW message. A lone carriage return or line feed is refused too.
TEST_F(CommandSocketTest, APasswordWithALineBreakIsRefusedAndSecretsAreNeverLogged) {
    LogCapture log;
    SocketRecorder rec;
    connectCommandSocket(&rec);
    EXPECT_FALSE(KavoraGlobal::checkPassword("s3cret\r\n\r\nDRAW\r\n1"));
    EXPECT_FALSE(KavoraGlobal::checkPassword("s3cret\nmore"));
    EXPECT_FALSE(KavoraGlobal::checkPassword("s3cret\r"));
    EXPECT_TRUE(KavoraGlobal::checkPassword("s3cret"));
    KavoraGlobal::auth();
    // Two messages are enough to wait for: a refused password that was sent after all would come
    // ahead of these and break the comparison.
    ASSERT_TRUE(waitMessages(2));
    EXPECT_EQ(fake.recording().messages(),
              (QList<QByteArray>{"CHECKPASSWORD\r\ns3cret\r\n\r\n",
                                 "auth\r\nsdcard 56000 tapirus\r\n\r\n"}));
    EXPECT_FALSE(log.anyContains("s3cret"));
    EXPECT_FALSE(log.anyContains("tapirus"));
}

// The stored word is used only if it fits as a single field. "okapi" is sent as stored, while
// nothing, an empty word, a space or line breaks all lead back to the default word.
TEST_F(CommandSocketTest, TheAuthorizationWordIsASetting) {
    struct Case {
        const char* stored;  // null: nothing stored
        QByteArray bytes;
    };
    const Case cases[] = {
        {nullptr, "auth\r\nsdcard 56000 tapirus\r\n\r\n"},
        {"okapi", "auth\r\nsdcard 56000 okapi\r\n\r\n"},
        {"", "auth\r\nsdcard 56000 tapirus\r\n\r\n"},
        {"two words", "auth\r\nsdcard 56000 tapirus\r\n\r\n"},  // would add a field
        {"x\r\n\r\nDRAW", "auth\r\nsdcard 56000 tapirus\r\n\r\n"},
    };
    SocketRecorder rec;
    connectCommandSocket(&rec);
    // Fixes the port that the expected bytes contain.
    NetworkPorts::current().fileServer = 56000;
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        if (c.stored)
            UserDefaults::standard().setString(kKavoraAuthorizationWord, c.stored);
        else
            UserDefaults::standard().removeObjectForKey(kKavoraAuthorizationWord);
        KavoraGlobal::auth();
        ASSERT_TRUE(waitMessages(++sent));
        EXPECT_EQ(fake.recording().messages().constLast(), c.bytes);
    }
    UserDefaults::standard().removeObjectForKey(kKavoraAuthorizationWord);
}

// The receiver is listening, so a command that opened a connection by itself would be counted.
TEST_F(CommandSocketTest, WithoutASocketNothingIsSent) {
    KavoraGlobal::checkIfPaswExist();
    EXPECT_FALSE(KavoraGlobal::checkPassword("pw"));
    KavoraGlobal::auth();
    KavoraGlobal::setAnnotationColor(1, 2, nullptr);
    KavoraGlobal::sendMsgAction(2, 1, 2, nullptr);
    KavoraGlobal::clearAnnotation(nullptr);
    KavoraGlobal::inputKeyBoard(1, 1, "a", nullptr);
    KavoraGlobal::enterKeyCode(66, nullptr);
    test::spin(50);
    EXPECT_EQ(fake.recording().connectionCount(), 0);
}

TEST_F(CommandSocketTest, CreatingAgainSilencesTheOldSocketAfterItsPendingWrites) {
    SocketRecorder first, second;
    auto old = connectCommandSocket(&first);
    ASSERT_TRUE(test::waitUntil([&] { return fake.recording().connectionCount() == 1; }));
    // Taken before the command and the answer are under way. Nothing may wait between here and the
    // replacement, or first could hear of them and the comparison at the end would fail.
    const QStringList heardBefore = first.events();
    KavoraGlobal::checkIfPaswExist();  // queued on the old socket
    fake.send(1, "an answer on the old socket\r\n");
    auto replacement = connectCommandSocket(&second);
    ASSERT_NE(replacement, old);
    EXPECT_EQ(KavoraGlobal::getCommandSocket(), replacement);

    // The replaced socket is silent but not cut off: the write queued on it still reaches the
    // receiver on connection 1 before that connection closes.
    ASSERT_TRUE(waitMessages(1));
    EXPECT_EQ(fake.recording().messages(1),
              QList<QByteArray>{"GETPASSWORDCONFIG\r\nkavora\r\n\r\n"});
    ASSERT_TRUE(test::waitUntil([&] { return fake.recording().openConnectionCount() == 1; }));
    EXPECT_TRUE(old->isDisconnected());
    EXPECT_EQ(first.events(), heardBefore);  // no write, read or disconnect reached it

    KavoraGlobal::checkIfPaswExist();
    ASSERT_TRUE(waitMessages(2));
    // The new command went out once, on the new connection only.
    EXPECT_EQ(fake.recording().messages(2).size(), 1);
}

TEST_F(CommandSocketTest, IsSocketConnectedOnlyToTheGivenConnectedAddress) {
    EXPECT_FALSE(KavoraGlobal::isSocketConnected("127.0.0.1"));  // no socket
    SocketRecorder rec;
    KavoraGlobal::CreateSocket("127.0.0.1", fake.port(), &rec);
    EXPECT_FALSE(KavoraGlobal::isSocketConnected("127.0.0.1"));  // still connecting
    ASSERT_TRUE(test::waitUntil([&] { return rec.isConnected(); }));
    EXPECT_TRUE(KavoraGlobal::isSocketConnected("127.0.0.1"));
    EXPECT_FALSE(KavoraGlobal::isSocketConnected("127.0.0.2"));
    EXPECT_FALSE(KavoraGlobal::isSocketConnected(""));
    // closeAll can only close a connection that the receiver has already accepted.
    ASSERT_TRUE(test::waitUntil([&] { return fake.recording().connectionCount() == 1; }));
    fake.closeAll();
    ASSERT_TRUE(test::waitUntil([&] { return rec.isDisconnected(); }));
    EXPECT_FALSE(KavoraGlobal::isSocketConnected("127.0.0.1"));
}

// Starts from a working socket, so each failure must also remove what was there. Valid ports are 1
// to 65535, and the port is passed as 64 bits so that 70000 is rejected; cut to 16 bits it would
// become 4464 and look valid.
TEST_F(CommandSocketTest, AnAttemptThatCannotStartLeavesNoSocket) {
    LogCapture log;
    SocketRecorder rec;
    connectCommandSocket(&rec);
    struct Case {
        const char* host;
        std::int64_t port;
    };
    for (const Case& c : {Case{"", 8121}, Case{"127.0.0.1", 0}, Case{"127.0.0.1", 70000}}) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(KavoraGlobal::CreateSocket(c.host, c.port, &rec), nullptr);
        EXPECT_EQ(KavoraGlobal::getCommandSocket(), nullptr);
        EXPECT_FALSE(KavoraGlobal::checkPassword("pw"));
    }
    EXPECT_TRUE(log.lines().contains("tempAsyncCreateBOOL:1"));
    // One line for each failed attempt; the line with 1 comes from the connection made at the
    // start.
    EXPECT_EQ(log.lines().count("tempAsyncCreateBOOL:0"), 3);
}

// After the handshake nothing reads the command socket: a receiver that keeps sending leaves
// the sender holding no more than the socket's limit, told once in the log, still connected.
TEST_F(CommandSocketTest, AFloodThatNothingReadsIsHeldOnlyUpToTheLimit) {
    LogCapture log;
    SocketRecorder rec;
    const auto socket = connectCommandSocket(&rec);
    fake.send(1, "first reply\r\n");
    ASSERT_TRUE(test::waitUntil([&] { return rec.readCount() == 1; }));
    constexpr qint64 kFlood = 100 * 1024 * 1024;
    fake.flood(1, kFlood);
    ASSERT_TRUE(test::waitUntil([&] { return fake.floodedBytes(1) == kFlood; }, 60000));
    test::spin(100);  // the last pieces arrive
    socket->readData(AsyncSocket::kNoTimeout, 5);
    ASSERT_TRUE(test::waitUntil([&] { return rec.readCount() == 2; }));
    EXPECT_EQ(rec.reads().back().size(), InputLimits::current().commandUnreadBytes);
    EXPECT_FALSE(rec.isDisconnected());
    int told = 0;
    for (const QString& line : log.lines())
        if (line.contains("the command socket does not read")) ++told;
    EXPECT_EQ(told, 1);
}
