// The RTSP server's answers over loopback: a receiver played by python3 (sockets, plistlib),
// and ffmpeg's RTSP muxer as a client of the digest check.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <mutex>
#include <string>
#include <vector>

#include "AudioRecorder.h"
#include "RtspTestServer.h"
#include "streamserver/raop.h"
#include "streamserver/rsakey.h"
#include "support/TestUtil.h"

using namespace kavora::test;

namespace {

const char kHwaddr[] = {0x10, 0x22, 0x33, 0x44, 0x55, 0x66};
constexpr char kChallenge[] = "AAECAwQFBgcICQoLDA0ODw==";

// What the server's own slots are called with; one server at a time.
struct VideoCalls {
    std::mutex mutex;
    std::vector<std::string> calls;  // "<slot> <address>"
    std::vector<std::string> log;
    void add(std::string call) {
        std::lock_guard guard(mutex);
        calls.push_back(std::move(call));
    }
    std::vector<std::string> taken() {
        std::lock_guard guard(mutex);
        return calls;
    }
    bool logged(const std::string& text) {
        std::lock_guard guard(mutex);
        for (const std::string& line : log)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};
VideoCalls gVideo;

class RaopServer : public ::testing::Test {
protected:
    void SetUp() override {
        {
            std::lock_guard guard(gVideo.mutex);
            gVideo.calls.clear();
            gVideo.log.clear();
        }
        callbacks_ = *recorder_.callbacks();
        callbacks_.context = &recorder_;
        callbacks_.video_setup = [](const char* ip) { gVideo.add(std::string("setup ") + ip); };
        callbacks_.video_close = [](const char* ip) { gVideo.add(std::string("close ") + ip); };
        callbacks_.heartbeat = [](const char* ip) { gVideo.add(std::string("heartbeat ") + ip); };
        callbacks_.preview_exit = [](const char* ip, void* context) {
            gVideo.add(std::string("preview_exit ") + ip +
                       (context == gRecorderForExit ? " with the context" : " with another"));
        };
        gRecorderForExit = &recorder_;
    }
    void TearDown() override { raop_free(raop_); }

    std::string makeKey() {
        const QString path = dir_.filePath("key.pem");
        QString output;
        EXPECT_EQ(runProgram("openssl", {"genrsa", "-traditional", "-out", path, "1024"}, &output),
                  0)
            << output.toStdString();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }

    unsigned short start(const char* password = nullptr) {
        raop_set_log_level(raop_, 8);
        raop_set_log_callback(
            raop_,
            [](void*, int, const char* message) {
                std::lock_guard guard(gVideo.mutex);
                gVideo.log.emplace_back(message);
            },
            nullptr);
        unsigned short port = 0;
        EXPECT_EQ(raop_start(raop_, &port, kHwaddr, 6, password), 1);
        return port;
    }

    static void* gRecorderForExit;
    QTemporaryDir dir_;
    AudioRecorder recorder_;
    raop_callbacks_t callbacks_{};
    raop_t* raop_ = nullptr;
};
void* RaopServer::gRecorderForExit = nullptr;

}  // namespace

TEST_F(RaopServer, AReceiverSessionIsAnsweredMethodByMethod) {
    const std::string pem = makeKey();
    raop_ = raop_init(48, &callbacks_, pem.c_str());
    ASSERT_TRUE(raop_);
    raop_set_mirror_port(raop_, 40123);
    const unsigned short port = start();

    rsakey* key = rsakey_new_from_pem(pem.c_str());
    char expected[512] = {};
    const unsigned char loopback[] = {127, 0, 0, 1};
    ASSERT_EQ(rsakey_sign(key, expected, sizeof expected, kChallenge, loopback, 4,
                          reinterpret_cast<const unsigned char*>(kHwaddr), 6),
              0);
    rsakey_free(key);

    QString output;
    const int exitCode = runProgram("python3",
                                    {testsSourceDir() + "/streamserver/rtsp_requests.py",
                                     QString::number(port), "40123", kChallenge, expected},
                                    &output);
    EXPECT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_FALSE(output.contains("FAIL")) << output.toStdString();

    // The audio stream that was set up took the packet sent to its data port, and ended with
    // its connection.
    ASSERT_TRUE(recorder_.waitFor("destroy", 1));
    const auto inits = recorder_.calls("init");
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0].codec, 4);
    const auto audio = recorder_.calls("process");
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0].bytes, "python-pcm");
    EXPECT_EQ(audio[0].sender, "127.0.0.1");
    const auto volumes = recorder_.calls("volume");
    ASSERT_EQ(volumes.size(), 1u) << "a volume that is no number is ignored";
    EXPECT_EQ(volumes[0].volume, -20.5f);
    EXPECT_EQ(recorder_.calls("flush").size(), 1u);

    EXPECT_TRUE(waitUntil([] { return gVideo.taken().size() >= 5; }));
    EXPECT_EQ(gVideo.taken(), (std::vector<std::string>{
                                  "heartbeat 127.0.0.1", "heartbeat 127.0.0.1", "setup 127.0.0.1",
                                  "preview_exit 127.0.0.1 with the context", "close 127.0.0.1"}));
    EXPECT_FALSE(gVideo.logged("Authorization"));
}

TEST_F(RaopServer, StartRefusesLongHardwareAddressesAndPasswords) {
    raop_ = raop_init(1, &callbacks_, nullptr);
    ASSERT_TRUE(raop_);
    const char hwaddr[7] = {1, 2, 3, 4, 5, 6, 7};
    const std::string password64(64, 'p');
    const std::string password65(65, 'p');
    unsigned short port = 0;
    EXPECT_EQ(raop_start(raop_, &port, hwaddr, 7, nullptr), -1);
    EXPECT_EQ(raop_start(raop_, &port, hwaddr, 6, password65.c_str()), -1);
    EXPECT_FALSE(raop_is_running(raop_));
    EXPECT_EQ(raop_start(raop_, &port, hwaddr, 6, password64.c_str()), 1);
    EXPECT_NE(port, 0);
    EXPECT_EQ(raop_start(raop_, &port, hwaddr, 6, nullptr), 0);  // running already
    raop_stop(raop_);
    EXPECT_FALSE(raop_is_running(raop_));
}

TEST_F(RaopServer, CreationNeedsTheAudioSlotsAndAReadableKey) {
    for (int slot = 0; slot < 3; ++slot) {
        raop_callbacks_t incomplete = callbacks_;
        if (slot == 0) incomplete.audio_init = nullptr;
        if (slot == 1) incomplete.audio_process = nullptr;
        if (slot == 2) incomplete.audio_destroy = nullptr;
        EXPECT_EQ(raop_init(48, &incomplete, nullptr), nullptr) << slot;
    }
    EXPECT_EQ(raop_init(48, &callbacks_, "-----BEGIN RSA PRIVATE KEY-----\nAAAA\n"), nullptr);
    EXPECT_EQ(raop_init_with_key_file(48, &callbacks_, "/nonexistent/key.pem"), nullptr);
}

// Without a key a challenge still gets its answer header, empty.
TEST_F(RaopServer, WithoutAKeyAChallengeIsAnsweredEmpty) {
    raop_ = raop_init(4, &callbacks_, nullptr);
    const unsigned short port = start();
    TestClient client(port);
    client.send(std::string("OPTIONS * RTSP/1.0\r\nCSeq: 1\r\nApple-Challenge: ") + kChallenge +
                "\r\n\r\n");
    const auto answers = client.answers(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_NE(answers[0].find("\r\nApple-Response: \r\n"), std::string::npos) << answers[0];
}

TEST_F(RaopServer, PeersTheFilterRefusesGetNoConnection) {
    raop_ = raop_init(4, &callbacks_, nullptr);
    std::vector<std::string> asked;
    raop_set_peer_filter(
        raop_,
        [](void* context, const char* ip) {
            static_cast<std::vector<std::string>*>(context)->push_back(ip);
            return 0;
        },
        &asked);
    const unsigned short port = start();
    TestClient client(port);
    client.send("OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n");
    EXPECT_TRUE(client.closedByPeer());
    raop_stop(raop_);
    EXPECT_EQ(asked, std::vector<std::string>{"127.0.0.1"});
    EXPECT_TRUE(gVideo.taken().empty());
}

// With a password every request but OPTIONS must answer the digest challenge: ffmpeg retries
// its ANNOUNCE with the right answer and is admitted; with a wrong password it never is.
TEST_F(RaopServer, ADigestPasswordAdmitsFfmpegWithTheRightPasswordOnly) {
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "right password" : "wrong password");
        raop_free(raop_);
        raop_ = raop_init(4, &callbacks_, nullptr);
        {
            std::lock_guard guard(gVideo.mutex);
            gVideo.log.clear();
        }
        const unsigned short port = start("s3cret");
        const QString url = QStringLiteral("rtsp://user:%1@127.0.0.1:%2/x")
                                .arg(right ? "s3cret" : "wrong")
                                .arg(port);
        QString output;
        runProgram("ffmpeg",
                   {"-hide_banner", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                    "sine=duration=0.2", "-c:a", "aac", "-f", "rtsp", url},
                   &output);
        EXPECT_TRUE(gVideo.logged("Authentication unsuccessful, sending Unauthorized"))
            << output.toStdString();
        EXPECT_EQ(gVideo.logged("Authentication successful!"), right) << output.toStdString();
        EXPECT_FALSE(gVideo.logged("s3cret"));
    }
}
