#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QUdpSocket>
#include <QtEndian>

#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "fakereceiver/FakeDiscoveryResponder.h"
#include "preview/ImageLoader.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

struct ImageRecorder : NSPreviewImageDelegate {
    QList<QByteArray> images;
    void onImageCaptured(const QByteArray& jpeg) override { images << jpeg; }
};

// A JPEG of ffmpeg's test picture, and its SHA-256 as sha256sum reads the file.
struct Jpeg {
    QByteArray bytes;
    QString sha256;
};

Jpeg makeJpeg(const test::TempDir& dir, const QString& size) {
    const QString path = dir.file("snapshot.jpg");
    QString output;
    EXPECT_EQ(test::runProgram("ffmpeg",
                               {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=" + size,
                                "-frames:v", "1", "-y", path},
                               &output),
              0)
        << output.toStdString();
    EXPECT_EQ(test::runProgram("sha256sum", {path}, &output), 0);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return {file.readAll(), output.section(' ', 0, 0)};
}

QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class ImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        NetworkPorts::reset();
        Timings::reset();
        Timings::current().snapshotRequestInterval = 40;
        ASSERT_TRUE(receiver_.listen("127.0.0.1", 0));
        NetworkPorts::current().discovery = receiver_.port();
    }
    void TearDown() override {
        NetworkPorts::reset();
        Timings::reset();
    }
    // Starts a loader toward the fake receiver and waits for answers to n requests.
    QList<QByteArray> imagesAfterAnswers(const fake::FakeDiscoveryResponder::Snapshot& snapshot,
                                         int n) {
        receiver_.setSnapshot(snapshot);
        ImageRecorder recorder;
        ImageLoader loader("127.0.0.1");
        loader.setPreviewDelegate(&recorder);
        loader.start();
        EXPECT_TRUE(test::waitUntil([&] { return receiver_.snapshotsAnswered() >= n; }));
        test::spin(30);  // the last answer's datagrams
        loader.stop();
        return recorder.images;
    }

    test::TempDir dir_;
    fake::FakeDiscoveryResponder receiver_;
};

}  // namespace

TEST_F(ImageLoaderTest, ThreeFragmentsGiveTheImageByteForByte) {
    const Jpeg jpeg = makeJpeg(dir_, "320x240");
    ASSERT_GT(jpeg.bytes.size(), 3000);
    fake::FakeDiscoveryResponder::Snapshot snapshot;
    snapshot.jpeg = jpeg.bytes;
    snapshot.fragmentSize = int(jpeg.bytes.size() / 3 + 1);
    receiver_.setSnapshot(snapshot);
    ASSERT_EQ(receiver_.snapshotFragments().size(), 3);

    ImageRecorder recorder;
    ImageLoader loader("127.0.0.1");
    loader.setPreviewDelegate(&recorder);
    loader.start();
    EXPECT_TRUE(loader.isRunning());
    ASSERT_TRUE(test::waitUntil([&] { return recorder.images.size() >= 3; }));
    for (const QByteArray& image : recorder.images)
        EXPECT_EQ(sha256(image), jpeg.sha256);

    // Every request is the snapshot command datagram.
    ASSERT_FALSE(receiver_.requests().isEmpty());
    const QByteArray request = receiver_.requests().first().data;
    ASSERT_EQ(request.size(), 50);
    EXPECT_EQ(qFromBigEndian<quint32>(request.constData()), 26u);
    EXPECT_EQ(qFromBigEndian<quint32>(request.constData() + 12), 12u);
    EXPECT_EQ(request.mid(20, 12), "getScreenCap");

    loader.stop();
    EXPECT_FALSE(loader.isRunning());
    test::spin(60);
    const qsizetype requests = receiver_.requests().size();
    const qsizetype images = recorder.images.size();
    test::spin(150);
    EXPECT_EQ(receiver_.requests().size(), requests) << "no request after the stop";
    EXPECT_EQ(recorder.images.size(), images);
}

TEST_F(ImageLoaderTest, AnImageOfOneFragmentIsShown) {
    const Jpeg jpeg = makeJpeg(dir_, "64x48");
    fake::FakeDiscoveryResponder::Snapshot snapshot;
    snapshot.jpeg = jpeg.bytes;
    snapshot.fragmentSize = int(jpeg.bytes.size());
    const QList<QByteArray> images = imagesAfterAnswers(snapshot, 2);
    ASSERT_GE(images.size(), 2) << "the first answer is shown too";
    EXPECT_EQ(sha256(images[0]), jpeg.sha256);
}

TEST_F(ImageLoaderTest, AGapOrASwapLosesTheImage) {
    const Jpeg jpeg = makeJpeg(dir_, "320x240");
    struct Case {
        const char* what;
        int drop;
        bool swap;
    };
    const Case cases[] = {
        {"the middle fragment lost", 1, false},
        {"the last fragment lost", 3, false},
        {"the first fragment lost", 0, false},
        {"the last two swapped", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::FakeDiscoveryResponder::Snapshot snapshot;
        snapshot.jpeg = jpeg.bytes;
        snapshot.fragmentSize = int(jpeg.bytes.size() / 4 + 1);
        snapshot.dropFragment = c.drop;
        snapshot.swapLastTwo = c.swap;
        EXPECT_TRUE(imagesAfterAnswers(snapshot, 4).isEmpty());
    }
}

namespace {

QByteArray fragment(quint32 jpegLength, quint32 index, quint32 last, const QByteArray& payload,
                    quint32 marker = 1, qint64 announced = -1) {
    QByteArray datagram(ImageLoader::kHeaderSize, '\0');
    auto* header = reinterpret_cast<uchar*>(datagram.data());
    qToBigEndian<quint32>(marker, header);
    qToBigEndian<quint32>(jpegLength, header + 16);
    qToBigEndian<quint32>(index, header + 20);
    qToBigEndian<quint32>(last, header + 24);
    qToBigEndian<quint32>(announced < 0 ? quint32(payload.size()) : quint32(announced),
                          header + 36);
    return datagram + payload;
}

const QByteArray kHead("\xFF\xD8\x01\x02\x03", 5);
const QByteArray kTail("\x04\x05\x06\xFF\xD9", 5);
constexpr quint32 kLength = 10;

struct Datagram {
    QByteArray bytes;
    const char* from = "127.0.0.1";
};

struct UnpackCase {
    const char* what;
    std::vector<Datagram> datagrams;
    bool shown;
};

const UnpackCase kUnpackCases[] = {
    {"two fragments: shown at the last one",
     {{fragment(kLength, 0, 1, kHead)}, {fragment(kLength, 1, 1, kTail)}},
     true},
    {"shorter than the header: ignored, the image goes on",
     {{fragment(kLength, 0, 1, kHead)},
      {fragment(kLength, 1, 1, kTail).left(43)},
      {fragment(kLength, 1, 1, kTail)}},
     true},
    {"a payload longer than the datagram: ignored",
     {{fragment(kLength, 0, 1, kHead)},
      {fragment(kLength, 1, 1, kTail, 1, 6)},
      {fragment(kLength, 1, 1, kTail)}},
     true},
    {"an image above 16 MiB: ignored",
     {{fragment(kLength, 0, 1, kHead)},
      {fragment(16 * 1024 * 1024 + 1, 0, 1, kHead)},
      {fragment(kLength, 1, 1, kTail)}},
     true},
    {"a marker other than 1: ignored",
     {{fragment(kLength, 0, 1, kHead)},
      {fragment(kLength, 0, 1, kHead, 2)},
      {fragment(kLength, 1, 1, kTail)}},
     true},
    {"from another address: ignored",
     {{fragment(kLength, 0, 1, kHead)},
      {fragment(kLength, 0, 1, kHead), "127.0.0.2"},
      {fragment(kLength, 1, 1, kTail)}},
     true},
    {"a fragment of another length: the image is lost",
     {{fragment(kLength, 0, 1, kHead)}, {fragment(kLength + 1, 1, 1, kTail)}},
     false},
    {"more payload than announced: the image is lost",
     {{fragment(kLength, 0, 1, kHead)}, {fragment(kLength, 1, 1, kTail + "x")}},
     false},
    {"less payload than announced: not shown",
     {{fragment(kLength + 1, 0, 1, kHead)}, {fragment(kLength + 1, 1, 1, kTail)}},
     false},
    {"a complete buffer that does not end in FF D9: not shown",
     {{fragment(kLength, 0, 1, kHead)},
      {fragment(kLength, 1, 1, QByteArray("\x04\x05\x06\xFF\xD8"))}},
     false},
    {"a gap: lost, and the next fragment 0 starts afresh",
     {{fragment(kLength, 0, 2, kHead.left(3))},
      {fragment(kLength, 2, 2, kTail)},
      {fragment(kLength, 0, 1, kHead)},
      {fragment(kLength, 1, 1, kTail)}},
     true},
    {"an image that never completed gives way to the next",
     {{fragment(kLength, 0, 2, kHead)},
      {fragment(kLength, 0, 1, kHead)},
      {fragment(kLength, 1, 1, kTail)}},
     true},
};

}  // namespace

TEST_F(ImageLoaderTest, ReassemblyTakesOnlyWholeWellFormedImages) {
    receiver_.setSilent(true);  // the requests go nowhere; the datagrams come from the table
    for (const UnpackCase& c : kUnpackCases) {
        SCOPED_TRACE(c.what);
        ImageRecorder recorder;
        ImageLoader loader("127.0.0.1");
        loader.setPreviewDelegate(&recorder);
        loader.start();
        for (const Datagram& d : c.datagrams)
            loader.unpack(d.from, d.bytes);
        if (c.shown) {
            ASSERT_EQ(recorder.images.size(), 1);
            EXPECT_EQ(recorder.images[0], kHead + kTail);
        } else {
            EXPECT_TRUE(recorder.images.isEmpty());
        }
        loader.stop();
        loader.unpack("127.0.0.1", fragment(kLength, 0, 0, kHead + kTail));
        EXPECT_EQ(recorder.images.size(), c.shown ? 1 : 0) << "nothing after the stop";
    }
}

TEST(ImageLoader, JpegCheck) {
    struct Case {
        QByteArray data;
        int result;
    };
    const Case cases[] = {
        {QByteArray("\xFF\xD8\xFF\xD9", 4), 0},
        {QByteArray("\xFF\xD8\xD9", 3), 1},
        {QByteArray(), 1},
        {QByteArray("\xFF\xD9\xFF\xD9", 4), 2},
        {QByteArray("\xFF\xD8\x00\xFF\xD8", 5), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toHex().toStdString());
        EXPECT_EQ(ImageLoader::isJPEGValid(c.data), c.result);
    }
}

// The worker paces requests while the main thread starts, stops and destroys loaders.
class ImageLoaderThreads : public ImageLoaderTest {};
TEST_F(ImageLoaderThreads, StartStopAndDestroyWhileRequesting) {
    Timings::current().snapshotRequestInterval = 1;
    for (int round = 0; round < 20; ++round) {
        ImageLoader loader("127.0.0.1");
        loader.start();
        loader.start();  // already running: nothing
        test::spin(3);
        if (round % 2) loader.stop();
    }
    ImageLoader loader("127.0.0.1");
    loader.start();
    loader.stop();
    loader.start();  // a stopped loader starts again
    EXPECT_TRUE(test::waitUntil([&] { return receiver_.requests().size() > 0; }));
    loader.stop();
}
