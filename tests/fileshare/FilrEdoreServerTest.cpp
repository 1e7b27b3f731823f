// The file server as the receiver meets it, driven by curl and wget: only the shared file, whole
// or by one byte range, and nothing else.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <mutex>

#include "fileshare/FilrEdoreDocumentRoot.h"
#include "fileshare/FilrEdorePaths.h"
#include "fileshare/FilrEdoreServer.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// Runs a real FilrEdoreServer on loopback over a 70000-byte file and checks its answers as an HTTP
// client sees them. SetUp builds the file, then the document root, then the server, which asks for
// the shared path and the allowed peer through two callbacks. Those callbacks read strings that
// share() and setPeer() change under one mutex, so a test can alter what is served while the
// server runs. Requests go mainly through curl(), which returns the status, headers and body in a
// Fetched for comparison with the file's bytes. Nothing is shared until a test calls share().
struct Fetched {
    int status = 0;
    QString headers;
    QByteArray body;
};

class FilrEdoreServerTest : public ::testing::Test {
protected:
    // The order matters: the document root links to what it serves only after refresh(), and the
    // server takes the root's path when its options are filled. The blanks in "My Files" and "clip
    // 1.mp4" make the shared path need percent-encoding.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(dir_.file(QStringLiteral("home/My Files"))));
        localFile_ = dir_.file(QStringLiteral("home/My Files/clip 1.mp4"));
        QFile file(localFile_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content depends on the offset, so a range taken from the wrong place shows up. Byte
        // 0 is 0, while byte 256 is (1792 + 1) & 0xff = 1, so even a slip of exactly 256 bytes
        // changes the data.
        for (int i = 0; i < 70000; ++i)
            content_.append(static_cast<char>((i * 7 + i / 256) & 0xff));
        file.write(content_);
        file.close();

        root_ = std::make_unique<FilrEdoreDocumentRoot>(
            dir_.file(QStringLiteral("Volumes")), QStringLiteral("File System"), QStringList{});
        ASSERT_TRUE(root_->refresh());
        FilrEdoreServerOptions options;
        options.documentRoot = root_->path();
        // The lock is the one share() and setPeer() hold while writing, so the callback may run on
        // another thread than the test's. It returns a copy made while the lock is held.
        options.sharedFilePath = [this] {
            std::lock_guard lock(mutex_);
            return shared_;
        };
        options.allowedPeer = [this] {
            std::lock_guard lock(mutex_);
            return peer_;
        };
        server_ = std::make_unique<FilrEdoreServer>(options);
        ASSERT_TRUE(server_->start());
    }

    // Publishes localFile_ by storing its encoded path under the boot volume's name, in the form
    // the server compares requests with. It needs root_, so it can only follow SetUp.
    void share() {
        std::lock_guard lock(mutex_);
        shared_ = FilrEdorePaths::sharedFilePathForURL(
            FilrEdorePaths::volumeShapedFileURL(localFile_, {}), root_->bootVolumeName());
    }
    QString sharedPath() {
        std::lock_guard lock(mutex_);
        return shared_;
    }
    void setPeer(const QString& peer) {
        std::lock_guard lock(mutex_);
        peer_ = peer;
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_->port()).arg(path);
    }

    // Runs one request and collects its three results by separate ways: headers through -D, body
    // through -o and the status through -w, which leaves the status alone on standard output.
    // Without -f curl exits with 0 even on a 4xx answer, so the exit check holds for refusals too.
    Fetched curl(const QString& path, QStringList extra = {}) {
        Fetched fetched;
        const QString headers = dir_.file(QStringLiteral("headers"));
        const QString body = dir_.file(QStringLiteral("body"));
        // Results of an earlier request must go first: an answer without a body may leave the
        // output file unwritten, and the old body would then be read as the new one.
        QFile::remove(headers);
        QFile::remove(body);
        QString out;
        // Without --path-as-is curl would itself squash "/../" and "/./" before sending, and the
        // server would not meet those forms.
        extra << QStringLiteral("-s") << QStringLiteral("--path-as-is") << QStringLiteral("-D")
              << headers << QStringLiteral("-o") << body << QStringLiteral("-w")
              << QStringLiteral("%{http_code}") << url(path);
        EXPECT_EQ(test::runProgram(QStringLiteral("curl"), extra, &out), 0) << out.toStdString();
        fetched.status = out.trimmed().toInt();
        QFile h(headers);
        if (h.open(QIODevice::ReadOnly)) fetched.headers = QString::fromLatin1(h.readAll());
        QFile b(body);
        if (b.open(QIODevice::ReadOnly)) fetched.body = b.readAll();
        return fetched;
    }

    test::TempDir dir_;
    QString localFile_;
    QByteArray content_;
    std::unique_ptr<FilrEdoreDocumentRoot> root_;
    std::unique_ptr<FilrEdoreServer> server_;
    std::mutex mutex_;
    QString shared_;
    // The address curl connects from, so requests pass the peer check unless a test calls
    // setPeer().
    QString peer_ = QStringLiteral("127.0.0.1");
};

// The line end is part of the match, so the value must be complete: "Content-Length: 700" is not
// found in "Content-Length: 70000". Header names may differ in case.
bool hasHeader(const Fetched& fetched, const QString& line) {
    return fetched.headers.contains(line + QStringLiteral("\r\n"), Qt::CaseInsensitive);
}

}  // namespace

TEST_F(FilrEdoreServerTest, ServesTheSharedFileWholeAndByRanges) {
    share();
    EXPECT_TRUE(sharedPath().startsWith(QStringLiteral("/File%20System/")));
    EXPECT_TRUE(sharedPath().endsWith(QStringLiteral("/My%20Files/clip%201.mp4")));

    const Fetched whole = curl(sharedPath());
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, content_);
    EXPECT_TRUE(hasHeader(whole, QStringLiteral("Accept-Ranges: bytes")));
    // The date's value changes from run to run, so only the header's presence at the start of a
    // line is checked.
    EXPECT_TRUE(whole.headers.contains(QStringLiteral("\r\nDate: ")));
    EXPECT_TRUE(hasHeader(whole, QStringLiteral("Content-Type: video/mp4")));

    // With -I curl sends HEAD and writes the headers to its output as well, so the body is not
    // compared here.
    const Fetched head = curl(sharedPath(), {QStringLiteral("-I")});
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(hasHeader(head, QStringLiteral("Content-Length: 70000")));

    const qsizetype size = content_.size();
    // One Range header and the answer it must get. first and length cut the expected body out of
    // content_; a null contentRange means that the header must be absent.
    struct Case {
        const char* range;
        int status;
        qsizetype first, length;  // of the body
        const char* contentRange;
    } cases[] = {
        {"100-", 206, 100, size - 100, "bytes 100-69999/70000"},
        {"100-199", 206, 100, 100, "bytes 100-199/70000"},
        {"-10", 206, size - 10, 10, "bytes 69990-69999/70000"},
        {"-90000", 206, 0, size, "bytes 0-69999/70000"},
        {"69000-99999999", 206, 69000, 1000, "bytes 69000-69999/70000"},
        {"70000-", 416, 0, 0, "bytes */70000"},
        {"0-1,5-6", 200, 0, size, nullptr},  // several ranges: the whole file
    };
    // The last byte is 69999. "-10" starts at 70000 - 10 = 69990; "-90000" asks for more than
    // there is and gets the whole file, still as 206; "69000-99999999" is cut to 1000 bytes.
    // "70000-" starts past the end, so it gets 416, an empty body and the size alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        const Fetched part =
            curl(sharedPath(), {QStringLiteral("-H"), QStringLiteral("Range: bytes=") + c.range});
        EXPECT_EQ(part.status, c.status);
        EXPECT_EQ(part.body, content_.mid(c.first, c.length));
        if (c.contentRange) {
            EXPECT_TRUE(hasHeader(part, QStringLiteral("Content-Range: ") + c.contentRange))
                << part.headers.toStdString();
        } else {
            EXPECT_FALSE(part.headers.contains(QStringLiteral("Content-Range")));
        }
    }
}

TEST_F(FilrEdoreServerTest, OtherFormsOfTheSharedPathReachIt) {
    share();
    const QString path = sharedPath();
    // Encodes the path a second time: "%20" becomes "%2520", which turns into a blank only after
    // two decodings.
    const QString twice = QString(path).replace(QStringLiteral("%"), QStringLiteral("%25"));
    // "./" stays in place and "x/.." cancels itself, so the path still names the clip although the
    // test makes no folder x.
    const QString dotted = QString(path).replace(QStringLiteral("/My%20Files/"),
                                                 QStringLiteral("/My%20Files/./x/../"));
    for (const QString& form : {path + QStringLiteral("?t=1"), twice, dotted}) {
        SCOPED_TRACE(form.toStdString());
        const Fetched fetched = curl(form);
        EXPECT_EQ(fetched.status, 200);
        EXPECT_EQ(fetched.body, content_);
    }
}

TEST_F(FilrEdoreServerTest, RefusesEverythingButTheSharedFile) {
    // Before the first share nothing is served.
    const Fetched early = curl(QStringLiteral("/File%20System/etc/hostname"));
    // shared_ is still empty here, and an empty shared path must not match a request.
    EXPECT_EQ(early.status, 400);

    share();
    // Another file of the same volume, the root, a climb out of it, the same climb encoded twice
    // ("%252e" becomes "%2e", then "."), and the shared path with one more letter, which shows
    // that the whole path must match and not just its beginning.
    for (const QString& other : {QStringLiteral("/File%20System/etc/hostname"), QStringLiteral("/"),
                                 QStringLiteral("/File%20System/../../etc/passwd"),
                                 QStringLiteral("/File%2520System/%252e%252e/etc/passwd"),
                                 sharedPath() + QStringLiteral("x")}) {
        SCOPED_TRACE(other.toStdString());
        const Fetched refused = curl(other);
        EXPECT_EQ(refused.status, 400);
        EXPECT_TRUE(hasHeader(refused, QStringLiteral("Connection: close")));
        EXPECT_TRUE(hasHeader(refused, QStringLiteral("Content-Length: 0")));
        EXPECT_TRUE(refused.body.isEmpty());
    }
    // The refusal ends the connection, even one the client would keep.
    QTcpSocket raw;
    raw.connectToHost(QStringLiteral("127.0.0.1"), server_->port());
    ASSERT_TRUE(raw.waitForConnected(5000));
    raw.write(
        "GET /File%20System/etc/hostname HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\n\r\n");
    // Waiting also sends the buffered request, as no event loop runs here. The client asked for
    // keep-alive and does not close, so a disconnection within the time comes from the server.
    // What was received can still be read afterwards.
    EXPECT_TRUE(raw.waitForDisconnected(5000));
    EXPECT_TRUE(raw.readAll().startsWith("HTTP/1.1 400"));

    const Fetched posted = curl(sharedPath(), {QStringLiteral("-X"), QStringLiteral("POST"),
                                               QStringLiteral("--data"), QStringLiteral("x")});
    EXPECT_EQ(posted.status, 405);
    const Fetched postedElsewhere = curl(QStringLiteral("/File%20System/etc/hostname"),
                                         {QStringLiteral("-X"), QStringLiteral("POST"),
                                          QStringLiteral("--data"), QStringLiteral("x")});
    // The path is judged before the method: a POST to the shared file gets 405, but one to another
    // path gets the same 400 as a GET.
    EXPECT_EQ(postedElsewhere.status, 400);

    // Another address than the connected receiver's is not served.
    setPeer(QStringLiteral("127.0.0.2"));
    // The path is right and the server was not restarted, so the peer must be asked for anew and
    // not kept from the start.
    EXPECT_EQ(curl(sharedPath()).status, 403);

    // After the session the server is gone.
    server_->stop();
    QString out;
    // curl() expects exit code 0, so the program is run directly here, where the connection has to
    // fail.
    EXPECT_NE(
        test::runProgram(QStringLiteral("curl"), {QStringLiteral("-s"), url(sharedPath())}, &out),
        0);
}

TEST_F(FilrEdoreServerTest, WgetContinuesATruncatedCopy) {
    share();
    const QString copy = dir_.file(QStringLiteral("copy.mp4"));
    QFile partial(copy);
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    // With the first 12345 bytes in place, wget -c asks for the rest from offset 12345 and appends
    // it. cmp then finds any gap or overlap at the seam.
    partial.write(content_.left(12345));
    partial.close();
    QString out;
    ASSERT_EQ(test::runProgram(QStringLiteral("wget"),
                               {QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("-O"),
                                copy, url(sharedPath())},
                               &out),
              0)
        << out.toStdString();
    EXPECT_EQ(test::runProgram(QStringLiteral("cmp"), {copy, localFile_}, &out), 0)
        << out.toStdString();
}

TEST_F(FilrEdoreServerTest, StartsAgainAfterAStopAndFailsOnATakenPort) {
    server_->stop();
    EXPECT_FALSE(server_->isRunning());
    ASSERT_TRUE(server_->start());
    share();
    EXPECT_EQ(curl(sharedPath()).status, 200);

    FilrEdoreServerOptions options;
    // The first server is running again and holds this port, so the second must report failure
    // from start().
    options.port = server_->port();
    FilrEdoreServer second(options);
    EXPECT_FALSE(second.start());
}
