/*
 * Exercises the process-wide state of KavoraGlobal by setting values and reading them back through
 * its getters. That state outlives a single test, so the fixture resets it on both sides of each
 * test, and the threaded test at the end, which stands outside the fixture, does its own resets.
 * Most tests run on one thread and compare right after the call; the last one lets a writer and
 * three readers work on the same values at once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/KavoraGlobal.h"
#include "platform/NotificationCenter.h"
#include "platform/SerialQueue.h"

using namespace kavora;

namespace {
// The reset in SetUp shields a test from whatever ran earlier in the same process. The one in
// TearDown keeps its values from reaching tests that do not use this fixture.
struct KavoraGlobalTest : ::testing::Test {
    void SetUp() override { KavoraGlobal::resetForTesting(); }
    void TearDown() override { KavoraGlobal::resetForTesting(); }
};
}  // namespace

TEST_F(KavoraGlobalTest, FeatureWordBits) {
    struct Case {
        std::int64_t word;
        bool masterControl, previewV2, telm;
    };
    // Bit 20 alone decides masterControl, bit 21 previewV2 and bit 24 telm. So (1 << 6) | (1 <<
    // 20) yields only masterControl, and the rows with just bit 6, 8 or 9 catch a check that looks
    // at the wrong bit.
    const Case cases[] = {
        {0, false, false, false},
        {(1 << 6) | (1 << 20), true, false, false},
        {(1 << 21) | (1 << 24), false, true, true},
        {1 << 6, false, false, false},
        {1 << 8, false, false, false},
        {1 << 9, false, false, false},
        {1 << 20, true, false, false},
        {1 << 21, false, true, false},
        {1 << 24, false, false, true},
        {-1, true, true, true},  // every bit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(KavoraGlobal::isSupportMasterCon(c.word), c.masterControl);
        EXPECT_EQ(KavoraGlobal::judgeTelmAtv(c.word), c.telm);
        // The setter receives the whole word and picks out its bit. The row with bits 21 and 24 is
        // followed by one with only bit 6, which shows that an earlier true is also cleared again.
        KavoraGlobal::setIsSupportHostPreviewV2(c.word);
        EXPECT_EQ(KavoraGlobal::getIsSupportHostPreviewV2(), c.previewV2);
        EXPECT_EQ(KavoraGlobal::getTelmAtvVersion(), 0);  // judging stores nothing
    }
    struct BitCase {
        int bit;
        std::int64_t word;
        bool set;
    };
    // 0x40 is bit 6, 0x100 is bit 8 and 0x200 is bit 9. The last row asks for kWindowsReceiver in
    // a word holding only bit 8, so a check for any set bit would fail.
    const BitCase bits[] = {{FeatureBit::kPasswordRequired, 0x40, true},
                            {FeatureBit::kFullReceiver, 0x100, true},
                            {FeatureBit::kWindowsReceiver, 0x200, true},
                            {FeatureBit::kWindowsReceiver, 0x100, false}};
    for (const auto& b : bits)
        EXPECT_EQ(featureBit(b.word, b.bit), b.set) << b.bit;
}

TEST_F(KavoraGlobalTest, StartValues) {
    EXPECT_EQ(KavoraGlobal::getChoseDevice(), nullptr);
    EXPECT_EQ(KavoraGlobal::getServerVersionCode(), -1);
    EXPECT_FALSE(KavoraGlobal::getIsConnecting());
    EXPECT_FALSE(KavoraGlobal::getIsPlayHostPreviewAudio());
    EXPECT_FALSE(KavoraGlobal::getIsPPTSlideShow());
    EXPECT_EQ(KavoraGlobal::getByomState(), 0);
    // isNull() is stricter than isEmpty(): a platform set to an empty text would not pass.
    EXPECT_TRUE(KavoraGlobal::getServerPlatform().isNull());
}

TEST_F(KavoraGlobalTest, ChosenReceiverIsSharedByReferenceAndRenamedInPlace) {
    KavoraGlobal::setChoseDeviceName("nobody");  // no chosen receiver: nothing happens
    EXPECT_EQ(KavoraGlobal::getChoseDevice(), nullptr);

    auto device = std::make_shared<Device>();
    device->setMDevicename("Room 1");
    device->setMHostIp("127.0.0.2");
    // Both slots get the same object, so the rename must show through the local pointer and the
    // temporary slot alike. If either setter stored a copy, one of the checks would still read
    // "Room 1".
    KavoraGlobal::setTempChoseDevice(device);
    KavoraGlobal::setChoseDevice(device);
    KavoraGlobal::setChoseDeviceName("Room 2");
    EXPECT_EQ(device->mDevicename(), "Room 2");
    EXPECT_EQ(KavoraGlobal::getTempChoseDevice()->mDevicename(), "Room 2");
}

TEST_F(KavoraGlobalTest, VirtualDisplayIdentifierWidensWithoutSign) {
    // The highest 32-bit value has its top bit set. Widened through a signed type it would become
    // 18446744073709551615 instead of 4294967295.
    KavoraGlobal::setVirtualDisplayID(0xFFFFFFFFu);
    EXPECT_EQ(KavoraGlobal::getVirtualDisplayID(), 4294967295ull);
}

TEST_F(KavoraGlobalTest, SessionResetReturnsTheReceiversRulesToTheirStart) {
    KavoraGlobal::setTelmAtvVersion(2);
    KavoraGlobal::setCastMode(3);
    KavoraGlobal::setMirrorMode(1);
    KavoraGlobal::setCastState(1);
    KavoraGlobal::setMultiScreen(4);
    KavoraGlobal::setServerRotation(90);
    auto device = std::make_shared<Device>();
    KavoraGlobal::setChoseDevice(device);
    // The values checked for 0 below were all set to something else first, so a 0 can only come
    // from this call.
    KavoraGlobal::resetSessionValues();
    EXPECT_EQ(KavoraGlobal::getTelmAtvVersion(), 0);
    EXPECT_EQ(KavoraGlobal::getCastMode(), 0);
    EXPECT_EQ(KavoraGlobal::getMirrorMode(), 0);
    EXPECT_EQ(KavoraGlobal::getCastState(), 0);
    EXPECT_EQ(KavoraGlobal::getMultiScreen(), 0);
    EXPECT_EQ(KavoraGlobal::getChoseDevice(), device);  // the chosen receiver stays readable
}

TEST_F(KavoraGlobalTest, CastingFlagChangesAreAnnounced) {
    std::vector<bool> seen;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(
        kKavoraCastingStateChanged, &owner,
        [&](const Notification& n) { seen.push_back(n.userInfo.value("casting").toBool()); });
    KavoraGlobal::setIsCasting(true);
    KavoraGlobal::setIsCasting(true);  // no change, no notice
    KavoraGlobal::setIsCasting(false);
    // Three calls give two entries, as the repeated true is swallowed. The comparison follows
    // without any waiting, so the notice has to be delivered before setIsCasting returns.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(KavoraGlobalTest, QueuesHaveTheirLabels) {
    KavoraGlobal::createDatabaseQueue();
    KavoraGlobal::createPingQueue();
    KavoraGlobal::createCaptureQueue();
    EXPECT_EQ(KavoraGlobal::getDatabaseQueue()->label(), "com.KavoraPub.DatabaseQueue");
    EXPECT_EQ(KavoraGlobal::getPingQueue()->label(), "com.KavoraPub.PingQueue");
    EXPECT_EQ(KavoraGlobal::getCaptureQueue()->label(), "com.KavoraPub.CaptureQueue");
    auto first = KavoraGlobal::getPingQueue();
    KavoraGlobal::createPingQueue();
    // A second create call must put a new queue in place, not keep the existing one.
    EXPECT_NE(KavoraGlobal::getPingQueue(), first);
}

// Writers replace the chosen receiver and texts while readers read them: run under
// ThreadSanitizer (the tsan preset), this shows the state has no data race.
TEST(KavoraGlobalThreads, ConcurrentWritersAndReaders) {
    KavoraGlobal::resetForTesting();
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            auto d = std::make_shared<Device>();
            d->setMDevicename(QString("Room %1").arg(i));
            d->setMHostIp("127.0.0.2");
            KavoraGlobal::setChoseDevice(d);
            KavoraGlobal::setChoseDeviceName(QString("Renamed %1").arg(i));
            KavoraGlobal::setServerPlatform(QString("platform %1").arg(i));
            KavoraGlobal::setSharedFilePath(QString("/tmp/file%1").arg(i));
            KavoraGlobal::setIsSafeMode(i % 2);
            KavoraGlobal::setCastMode(i);
        }
        stop = true;
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            std::int64_t sum = 0;
            while (!stop) {
                // The pointer is null until the writer stores its first device, hence the check.
                // The writer also renames the stored device in place, so the name inside Device is
                // read and written concurrently too, not just the pointer to it.
                if (auto d = KavoraGlobal::getChoseDevice()) sum += d->mDevicename().size();
                sum += KavoraGlobal::getServerPlatform().size();
                sum += KavoraGlobal::getSharedFilePath().size();
                sum += KavoraGlobal::getIsSafeMode() + KavoraGlobal::getCastMode();
            }
            // Sizes, the flag and the cast mode (0 to 1999) are never negative, so the sum cannot
            // fall below 0; adding them up gives the reads a use.
            EXPECT_GE(sum, 0);
        });
    }
    // The writer sets stop after its last round, which ends the reader loops, so the joins below
    // return. After that the last round, i = 1999, must be what remains.
    writer.join();
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(KavoraGlobal::getChoseDevice()->mDevicename(), "Renamed 1999");
    KavoraGlobal::resetForTesting();
}
