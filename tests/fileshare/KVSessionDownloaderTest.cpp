// Downloading a file the receiver offers: resumption by range, what each answer's status does to
// the file, cancelling, and the length cache.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include "fakereceiver/FakeHttpFiles.h"
#include "fileshare/KVSessionDownloader.h"
#include "support/TestUtil.h"

using namespace kavora;
using fake::FakeHttpFiles;

namespace {

// Downloads a 300000-byte file from a fake HTTP server on loopback and checks the bytes on disk,
// the range that was asked for and the error reported at the end. download() drives one
// KVSessionDownloader through its callbacks until it ends, and successive calls in a test share
// the target file and the cache folder. That is how resumption is tested: interruptedAfter()
// leaves a part behind, and the next download() is expected to continue it.
class KVSessionDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 300000; ++i)
            content_.append(static_cast<char>((i * 31 + i / 999) & 0xff));
        ASSERT_TRUE(server_.listen(QStringLiteral("127.0.0.1"), 0));
        server_.serve("/share/movie.mp4", content_);
        url_ = QStringLiteral("http://127.0.0.1:%1/share/movie.mp4").arg(server_.port());
        target_ = dir_.file(QStringLiteral("movie.mp4"));
    }

    // Runs one download to its end; the error it ended with, if any. cancelAt: cancels once
    // this many bytes are written (0: never).
    std::optional<DownloadError> download(const QString& url, std::uint64_t cancelAt = 0) {
        // The callbacks write to these locals and use downloader by reference, so the pointer is
        // declared before the lambdas and set before start() runs. When the wait runs out, the
        // expectation fails and the result is still empty, which by itself would look like
        // success.
        bool done = false;
        std::optional<DownloadError> result;
        std::unique_ptr<KVSessionDownloader> downloader;
        downloader = KVSessionDownloader::downloadWithURLString(
            url, target_, [this](std::uint64_t total) { total_ = total; },
            [&](std::uint32_t, std::uint64_t, std::uint64_t written) {
                written_ = written;
                // Cancels from inside the progress callback. With cancelAt 1 this happens at the
                // first report that has any bytes.
                if (cancelAt && written >= cancelAt) downloader->cancel();
            },
            [&](const std::optional<DownloadError>& error) {
                done = true;
                result = error;
            },
            cache_.path());
        downloader->start();
        EXPECT_TRUE(test::waitUntil([&] { return done; }, 20000));
        return result;
    }
    // A file that is missing or cannot be opened reads as empty, just like a file of zero bytes.
    QByteArray targetBytes() const {
        QFile file(target_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeTarget(const QByteArray& bytes) const {
        QFile file(target_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A download of this file that ended after `size` bytes, as the downloader left it.
    void interruptedAfter(qsizetype size) {
        // A real download is begun and cancelled first, so that the downloader has seen this URL
        // and target. How much it wrote by then varies, so the file is replaced with exactly
        // `size` bytes of the right content.
        const std::optional<DownloadError> error = download(url_, 1);
        ASSERT_TRUE(error.has_value());
        ASSERT_EQ(error->code, DownloadError::kCancelled);
        writeTarget(content_.left(size));
    }
    // Needs at least one request on record, as it takes the last one.
    std::string lastRange() const { return server_.requests().back().range; }

    test::TempDir dir_;
    test::TempDir cache_;
    FakeHttpFiles server_;
    QByteArray content_;
    QString url_;
    QString target_;
    std::uint64_t total_ = 0;
    std::uint64_t written_ = 0;
};

}  // namespace

TEST_F(KVSessionDownloaderTest, DownloadsAndCachesTheLengthUnderTheUrlsMd5) {
    EXPECT_EQ(download(url_), std::nullopt);
    // Even a fresh download asks by range, from byte 0.
    EXPECT_EQ(lastRange(), "bytes=0-");
    EXPECT_EQ(targetBytes(), content_);
    EXPECT_EQ(total_, 300000u);
    EXPECT_EQ(written_, 300000u);

    QString md5;
    // Works out the digest independently of the downloader. The empty end keeps a line break out
    // of the output, which is used as a file name.
    ASSERT_EQ(test::runProgram(
                  QStringLiteral("python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import hashlib,sys; "
                                  "print(hashlib.md5(sys.argv[1].encode()).hexdigest(), end='')"),
                   url_},
                  &md5),
              0);
    EXPECT_EQ(KVSessionDownloader::lengthCachePath(cache_.path(), url_), cache_.file(md5));
    EXPECT_TRUE(QFile::exists(cache_.file(md5)));
}

TEST_F(KVSessionDownloaderTest, ResumesItsOwnPartialByRange) {
    interruptedAfter(123457);
    EXPECT_EQ(download(url_), std::nullopt);
    // The number of bytes held is also the offset of the first missing one: bytes 0 to 123456 are
    // there, so the request starts at 123457.
    EXPECT_EQ(lastRange(), "bytes=123457-");
    EXPECT_EQ(QCryptographicHash::hash(targetBytes(), QCryptographicHash::Sha256),
              QCryptographicHash::hash(content_, QCryptographicHash::Sha256));
    // The total reported is the whole file's length, not the 176543 bytes that were still to come.
    EXPECT_EQ(total_, 300000u);
}

TEST_F(KVSessionDownloaderTest, AnUnrelatedFileAtThePathIsWrittenAnew) {
    // No download came before this file, so its 5000 bytes must not count as a part: the range
    // starts at 0 and not at 5000.
    writeTarget(QByteArray(5000, 'x'));
    EXPECT_EQ(download(url_), std::nullopt);
    EXPECT_EQ(lastRange(), "bytes=0-");
    EXPECT_EQ(targetBytes(), content_);
}

TEST_F(KVSessionDownloaderTest, AWholeAnswerToAResumedRequestReplacesThePart) {
    interruptedAfter(1000);
    // The server now sends the whole file although the request starts at 1000. Appending that
    // answer would give 301000 bytes, so the part has to be dropped.
    server_.setRanges(FakeHttpFiles::Ranges::Ignore);
    EXPECT_EQ(download(url_), std::nullopt);
    EXPECT_EQ(lastRange(), "bytes=1000-");
    EXPECT_EQ(targetBytes(), content_);
}

TEST_F(KVSessionDownloaderTest, WhatEachStatusDoes) {
    // An already whole file: the server cannot send more, and the download is complete.
    interruptedAfter(content_.size());
    EXPECT_EQ(download(url_), std::nullopt);
    EXPECT_EQ(targetBytes(), content_);

    // Other statuses fail and leave the file as it was.
    interruptedAfter(777);
    // 301 stands among the failures because a redirect is not followed. The 777 bytes must
    // survive, so that a later try can still resume from them.
    for (const int status : {404, 500, 301}) {
        SCOPED_TRACE(status);
        server_.setStatus(status);
        EXPECT_TRUE(download(url_).has_value());
        EXPECT_EQ(targetBytes(), content_.left(777));
    }
    server_.setStatus(0);
    for (const QString& other :
         {QStringLiteral("ftp://127.0.0.1/x"), QStringLiteral("file:///etc/passwd"),
          QStringLiteral("nonsense")}) {
        SCOPED_TRACE(other.toStdString());
        // An address that cannot be fetched must still reach the completion callback, or
        // download() would wait until its time ran out. Its error must be distinct from a
        // cancellation.
        const std::optional<DownloadError> error = download(other);
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->code, DownloadError::kCancelled);
    }
}

TEST_F(KVSessionDownloaderTest, CancellingReportsCancelled) {
    // Cancelling ends the download through the same callback as success or failure, with a code of
    // its own.
    const std::optional<DownloadError> error = download(url_, 1);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, DownloadError::kCancelled);
}
