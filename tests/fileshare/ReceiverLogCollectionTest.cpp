// Collecting both ends' logs: the receiver's archive fetched with retries and kept when large
// enough, then the sender's archive of the folder made with it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/KavoraGlobal.h"
#include "core/LogArchive.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "fakereceiver/FakeHttpFiles.h"
#include "fileshare/GetingLogsWindowController.h"
#include "fileshare/ReceiverLogCollection.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// Runs the Log menu item from start to finish on a temporary folder and checks which files it
// leaves and what the final archive holds. collect() starts logMenuItemAction() and waits until
// the archive is made; the receiver's part comes either from a hook that answers directly or from
// a fake HTTP server on loopback. The time of the click is fixed, so that serverLog() can work out
// the name under which the receiver's archive is kept. The chosen device, the timings and the
// ports are global, so the fixture sets what it needs and puts them back.
const QDateTime kClick(QDate(2027, 1, 5), QTime(6, 7, 8));

class ReceiverLogCollectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A pause of 20 within a window of 400 leaves room for several tries when the receiver
        // answers at once, and still ends a failing fetch quickly.
        Timings::current().receiverLogWindow = 400;
        Timings::current().receiverLogRequest = 300;
        Timings::current().receiverLogRetryPause = 20;
        auto device = std::make_shared<Device>();
        // The receiver's log is fetched from the chosen device, so this address leads the request
        // to the fake server.
        device->setMHostIp(QStringLiteral("127.0.0.1"));
        KavoraGlobal::setChoseDevice(device);
        QFile appLog(folder_.file(QStringLiteral("kavora.log")));
        ASSERT_TRUE(appLog.open(QIODevice::WriteOnly));
        appLog.write("sender log\n");
    }
    // These settings are global and would otherwise carry over into the next test, including a
    // port on which nobody listens any more.
    void TearDown() override {
        KavoraGlobal::setChoseDevice(nullptr);
        Timings::reset();
        NetworkPorts::reset();
    }

    // Runs the Log item to its end; the archive it made.
    QString collect(const ReceiverLogCollectionHooks& given = {}) {
        // Works on a copy in which only the clock and the packing step are replaced. A
        // getServerLog given by the test stays in force; without one the fetch goes over the
        // network.
        ReceiverLogCollectionHooks hooks = given;
        QString archive;
        bool done = false;
        hooks.now = [] { return kClick; };
        // The archive is still made by KavoraGlobal::createZipLog(). Only its two hooks are
        // replaced: reveal reports success without showing anything, and done hands over the path
        // and ends the wait below.
        hooks.createZipLog = [&](const QString& folder) {
            KavoraGlobal::CreateZipLogHooks zip;
            zip.reveal = [](const QString&) { return true; };
            zip.done = [&](bool ok, const QString& path) {
                EXPECT_TRUE(ok);
                archive = path;
                done = true;
            };
            KavoraGlobal::createZipLog(folder, zip);
        };
        logMenuItemAction(folder_.path(), hooks);
        EXPECT_TRUE(test::waitUntil([&] { return done; }, 10000));
        // The progress window must be gone by the time the archive is ready, also when the fetch
        // failed.
        EXPECT_FALSE(GetingLogsWindowController::sharedGetingLogsWindow()->isVisible());
        return archive;
    }
    QString serverLog() const { return folder_.file(serverLogName(kClick)); }
    QString listing(const QString& archive) {
        QString out;
        EXPECT_EQ(test::runProgram(QStringLiteral("unzip"), {QStringLiteral("-l"), archive}, &out),
                  0);
        return out;
    }

    test::TempDir folder_;
};

// The body is copied into the hook, so it outlives this call. The callback runs before
// getServerLog returns, so the collection must cope with an answer that comes at once.
ReceiverLogCollectionHooks answering(QByteArray body) {
    ReceiverLogCollectionHooks hooks;
    hooks.getServerLog = [body](const LogFetchCallback& cb) { cb(body); };
    return hooks;
}

}  // namespace

TEST_F(ReceiverLogCollectionTest, OnlyLogsLongerThan512BytesAreKept) {
    // The limit itself is not enough: 512 bytes are dropped and 513 are kept. Both runs use the
    // same file name, so the first check has to come before the second run.
    collect(answering(QByteArray(512, 'x')));
    EXPECT_FALSE(QFile::exists(serverLog()));
    collect(answering(QByteArray(513, 'x')));
    EXPECT_TRUE(QFile::exists(serverLog()));
}

TEST_F(ReceiverLogCollectionTest, TheReceiversArchiveIsFetchedAndPackedWithTheSendersLog) {
    // An old archive of each kind goes before the fetch.
    for (const char* old : {"serverlog-2020-01-01-00-00-00.zip", "KavoraMacClientLog-old.zip"}) {
        QFile f(folder_.file(QLatin1String(old)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    fake::FakeHttpFiles receiver;
    // The query is part of the served path, so the request has to carry it exactly. 4000 bytes is
    // well above the 512 limit.
    receiver.serve("/remote/logcat?operation=11", QByteArray(4000, 'R'));
    ASSERT_TRUE(receiver.listen(QStringLiteral("127.0.0.1"), 0));
    // Port 0 lets the system choose, so the number is known only after listen() and must be set
    // before collect().
    NetworkPorts::current().receiverLog = receiver.port();

    const QString archive = collect();
    QFile kept(serverLog());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(4000, 'R'));
    const QString entries = listing(archive);
    // The fetched archive must already be in the folder when packing starts, or it would be
    // missing from this listing.
    EXPECT_TRUE(entries.contains(serverLogName(kClick))) << entries.toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("kavora.log")));
    EXPECT_FALSE(entries.contains(QStringLiteral("2020-01-01")));
    EXPECT_FALSE(QFile::exists(folder_.file(QStringLiteral("serverlog-2020-01-01-00-00-00.zip"))));
}

TEST_F(ReceiverLogCollectionTest, ARefusingOrFailingReceiverIsAskedAgainThenLeftOut) {
    fake::FakeHttpFiles receiver;
    receiver.serve("/remote/logcat?operation=11", QByteArray(4000, 'R'));
    // The status alone decides: the path is one the server knows and its body would be long enough
    // to keep.
    receiver.setStatus(404);
    ASSERT_TRUE(receiver.listen(QStringLiteral("127.0.0.1"), 0));
    NetworkPorts::current().receiverLog = receiver.port();
    const QString archive = collect();
    EXPECT_GT(receiver.requests().size(), 1u);  // asked again within the window
    EXPECT_FALSE(QFile::exists(serverLog()));
    EXPECT_FALSE(listing(archive).contains(QStringLiteral("serverlog")));

    receiver.stop();  // nobody listens: refused at once, again and again
    // The port setting still names the stopped server, so connections fail instead of being
    // answered. collect() also checks that the sender's archive is made even so.
    collect();
    EXPECT_FALSE(QFile::exists(serverLog()));
}

TEST_F(ReceiverLogCollectionTest, WithoutAReceiverTheSendersArchiveIsStillMade) {
    KavoraGlobal::setChoseDevice(nullptr);
    // With no device chosen there is nobody to ask, and the collection must go on to the packing
    // step instead of stopping.
    EXPECT_FALSE(collect().isEmpty());
}
