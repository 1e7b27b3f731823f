/*
 * Checks how an update image is unpacked beside itself: which paths are accepted, which progress
 * values and errors are reported, and whether the mount is undone afterwards. Most tests use fake
 * tools that record their runs, so mounting and detaching can be checked without a real mount; a
 * few build a real squash image and run the actual tools. unpackToEnd() collects the reports of
 * one unpacking into an outcome. Cleaning up can finish after that outcome, so the tests wait for
 * it separately. The last test drives the notifier alone from pool threads.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>
#include <algorithm>
#include <vector>

#include "UnarchiverTestUtil.h"
#include "platform/MainQueue.h"
#include "update/KVDiskImageUnarchiver.h"

namespace kavora {
namespace {

using test::FakeImageTools;
using test::TempDir;
using test::unpackToEnd;

// A path, and whether an unarchiver is expected for it.
struct NameCase {
    const char* path;
    bool taken;
};
const NameCase kNames[] = {
    {"/cache/Kavora 1/Kavora.dmg", true},
    {"/cache/Kavora 1/Kavora.DMG", false},  // the extension is compared case-sensitively
    {"/cache/Kavora 1/Kavora.zip", false},
    {"/cache/Kavora 1/Kavora.dmg.zip", false},
    {"/cache/Kavora 1/dmg", false},
};

TEST(KVUnarchiver, TakesOnlyUpdateImages) {
    for (const NameCase& c : kNames) {
        // Names the path in a failure, since the check is the same line for each case.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(KVUnarchiver::unarchiverForPath(c.path, "/opt/Kavora", std::nullopt) != nullptr,
                  c.taken);
    }
    EXPECT_EQ(KVUnarchiver::unarchiverForPath("/u/Kavora.dmg", "", std::nullopt)->description(),
              "KVDiskImageUnarchiver </u/Kavora.dmg>");
}

// A fixture as the update image holds it: the application and a link beside it.
QString makeFixture(const TempDir& dir, bool danglingLink = false) {
    const QString fixture = dir.file("image");
    QDir().mkpath(fixture + "/Kavora/bin");
    // The script only has to be executable: the tests check that this permission survives the
    // copy, and do not run it.
    test::writeExecutable(fixture + "/Kavora/bin/kavora", "#!/bin/sh\n");
    ::symlink(danglingLink ? "/nonexistent/place" : "/usr/share/applications",
              QFile::encodeName(fixture + "/Applications").constData());
    return fixture;
}

// The content is no valid image. That does for the fake tools, and it is what makes the real ones
// fail in AFileThatIsNoImageFails.
QString packageIn(const TempDir& dir) {
    QDir().mkpath(dir.file("update"));
    const QString package = dir.file("update/Kavora.dmg");
    QFile file(package);
    file.open(QIODevice::WriteOnly);
    file.write("image bytes");
    return package;
}

TEST(KVDiskImageUnarchiver, CopiesTheTopLevelBesideTheImageAndDetaches) {
    TempDir dir;
    FakeImageTools fake(dir, makeFixture(dir));
    const QString package = packageIn(dir);
    const auto outcome =
        unpackToEnd(std::make_shared<KVDiskImageUnarchiver>(package, std::nullopt, fake.tools));
    ASSERT_TRUE(outcome.finished);
    // The message is built only when the check fails, so the missing error is not dereferenced on
    // success.
    EXPECT_FALSE(outcome.error) << outcome.error->text().toStdString();
    // Copying covers the second half of the range, shared equally by the top-level items: with two
    // of them each adds 0.25, giving 0.5 + 0.25 = 0.75 and then 1.0.
    EXPECT_EQ(outcome.progress, (QList<double>{0.125, 0.5, 0.75, 1.0}));
    EXPECT_TRUE(QFileInfo(dir.file("update/Kavora/bin/kavora")).isExecutable());
    EXPECT_EQ(QFileInfo(dir.file("update/Applications")).symLinkTarget(),
              "/usr/share/applications");

    // The detach may come after the completion report, so its record is waited for before it is
    // read.
    ASSERT_TRUE(test::waitUntil([&] { return !fake.runs(fake.detachRecord).isEmpty(); }));
    const QStringList mounts = fake.runs(fake.mountRecord);
    ASSERT_EQ(mounts.size(), 1);
    // The mount point's name is not known beforehand, so it is taken from the record as the text
    // after the last space. The next check then proves that the image and the mount point were the
    // only arguments.
    const QString mountPoint = mounts[0].section(' ', -1);
    EXPECT_EQ(mounts[0], package + " " + mountPoint);
    EXPECT_TRUE(mountPoint.startsWith(fake.tools.mountParent + "/"));
    EXPECT_EQ(fake.runs(fake.detachRecord), QStringList{"-u -z " + mountPoint});
    EXPECT_TRUE(fake.waitForDetach());
    // In Qt's permission bits 0x0070 is the group and 0x0007 is everyone else, so a zero result
    // means only the owner has access.
    EXPECT_EQ(QFileInfo(fake.tools.mountParent).permissions() & 0x0077, 0);  // private
}

TEST(KVDiskImageUnarchiver, SkipsUnreadableItems) {
    TempDir dir;
    FakeImageTools fake(dir, makeFixture(dir, /*danglingLink=*/true));
    const auto outcome = unpackToEnd(
        std::make_shared<KVDiskImageUnarchiver>(packageIn(dir), std::nullopt, fake.tools));
    // An item that cannot be read is passed over and does not fail the whole unpacking. Its share
    // of the progress is still counted in the total, which is why the values end at 0.75 and not
    // at 1.0.
    EXPECT_FALSE(outcome.error);
    // The link that leads nowhere cannot be read: one copy of two items.
    EXPECT_EQ(outcome.progress, (QList<double>{0.125, 0.5, 0.75}));
    EXPECT_TRUE(QFileInfo::exists(dir.file("update/Kavora")));
    // isSymLink() looks at the link itself; exists() would follow it and be false for a dangling
    // link even if it had been copied.
    EXPECT_FALSE(QFileInfo(dir.file("update/Applications")).isSymLink());
    EXPECT_TRUE(fake.waitForDetach());
}

TEST(KVDiskImageUnarchiver, AnExistingTargetFailsAndStillDetaches) {
    TempDir dir;
    FakeImageTools fake(dir, makeFixture(dir));
    const QString package = packageIn(dir);
    QDir().mkpath(dir.file("update/Applications"));  // sorted first, so it is the first copy
    const auto outcome =
        unpackToEnd(std::make_shared<KVDiskImageUnarchiver>(package, std::nullopt, fake.tools));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, "Kavora");
    EXPECT_EQ(outcome.error->code, 3000);
    EXPECT_EQ(outcome.error->description,
              "An error occurred while extracting the archive. Please try again later.");
    // The outer error carries the general text for the user, and the cause of the failed copy is
    // kept inside it.
    ASSERT_TRUE(outcome.error->underlying);
    EXPECT_EQ(outcome.error->underlying->code, 516);
    // The failed item still reports its step of 0.25; the second item is not reached, so there is
    // no 1.0.
    EXPECT_EQ(outcome.progress, (QList<double>{0.125, 0.5, 0.75}));
    EXPECT_FALSE(QFileInfo::exists(dir.file("update/Kavora")));  // nothing copied after the failure
    EXPECT_TRUE(fake.waitForDetach());
    EXPECT_EQ(fake.runs(fake.detachRecord).size(), 1);
}

TEST(KVDiskImageUnarchiver, AFailingMountReportsFailureAndDetachesNothing) {
    TempDir dir;
    FakeImageTools fake(dir, makeFixture(dir), /*mountExitCode=*/3);
    const auto outcome = unpackToEnd(
        std::make_shared<KVDiskImageUnarchiver>(packageIn(dir), std::nullopt, fake.tools));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, 3000);
    // A tool that exits with an error gives no inner cause, unlike a failed copy.
    EXPECT_FALSE(outcome.error->underlying);
    // The mount program did run, so both values before copying are reported; compare the missing
    // program below, where there are none.
    EXPECT_EQ(outcome.progress, (QList<double>{0.125, 0.5}));
    // A detach that should not happen cannot be waited for, so the event loop runs for 200 ms to
    // let a wrong one show up in the record.
    test::spin(200);
    EXPECT_TRUE(fake.runs(fake.detachRecord).isEmpty());
    EXPECT_EQ(QDir(fake.tools.mountParent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{});  // the unused mount point is gone
}

TEST(KVDiskImageUnarchiver, AMissingMountProgramReportsFailure) {
    TempDir dir;
    FakeImageTools fake(dir, makeFixture(dir));
    // Changed before the unarchiver is made, as it is given the tools at construction.
    fake.tools.mountProgram = dir.file("no-such-program");
    const auto outcome = unpackToEnd(
        std::make_shared<KVDiskImageUnarchiver>(packageIn(dir), std::nullopt, fake.tools));
    ASSERT_TRUE(outcome.error);
    // Nothing is reported when the program cannot be started, not even the first 0.125.
    EXPECT_TRUE(outcome.progress.isEmpty());
}

// Real images, made by mksquashfs.
DiskImageTools realTools(const TempDir& dir, DiskImageTools::Mode mode) {
    DiskImageTools tools = DiskImageTools::standard();
    // Mount points go under the test's own folder, so whatever is left behind can be seen by
    // listing it.
    tools.mountParent = dir.file("volumes");
    tools.mode = mode;
    return tools;
}

// Shared by both modes, which have to give the same files and the same progress. A failed ASSERT
// leaves only this function, so callers should do nothing after it that relies on success.
void expectRealImageUnpacked(DiskImageTools::Mode mode) {
    TempDir dir;
    const QString fixture = makeFixture(dir);
    QDir().mkpath(dir.file("update"));
    const QString image = test::makeSquashImage(fixture, dir.file("update/Kavora.dmg"));
    ASSERT_FALSE(image.isEmpty()) << "mksquashfs failed";
    const DiskImageTools tools = realTools(dir, mode);
    const auto outcome =
        unpackToEnd(std::make_shared<KVDiskImageUnarchiver>(image, std::nullopt, tools));
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.error) << outcome.error->text().toStdString();
    EXPECT_EQ(outcome.progress, (QList<double>{0.125, 0.5, 0.75, 1.0}));
    EXPECT_TRUE(QFileInfo(dir.file("update/Kavora/bin/kavora")).isExecutable());
    EXPECT_TRUE(QFileInfo(dir.file("update/Applications")).isSymLink());
    // Mounted or unpacked, nothing of the image stays behind.
    EXPECT_TRUE(test::waitUntil([&] {
        return QDir(tools.mountParent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty();
    }));
}

TEST(KVDiskImageUnarchiver, UnpacksARealImageWithoutFuse) {
    expectRealImageUnpacked(DiskImageTools::Mode::Extract);
}

TEST(KVDiskImageUnarchiver, MountsARealImageWithFuse) {
    // Mounting needs the device both readable and writable; where it is not, as in many
    // containers, the test is skipped and does not fail.
    if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse here";
    expectRealImageUnpacked(DiskImageTools::Mode::Mount);
}

TEST(KVDiskImageUnarchiver, UnpacksWithoutFuseWhenTheMountProgramIsMissing) {
    TempDir dir;
    const QString fixture = makeFixture(dir);
    QDir().mkpath(dir.file("update"));
    const QString image = test::makeSquashImage(fixture, dir.file("update/Kavora.dmg"));
    ASSERT_FALSE(image.isEmpty());
    // Automatic lets the tools choose. With the mount program missing, mountsWithFuse() answers
    // false and the image is still unpacked.
    DiskImageTools tools = realTools(dir, DiskImageTools::Mode::Automatic);
    tools.mountProgram = dir.file("no-squashfuse-here");
    EXPECT_FALSE(tools.mountsWithFuse());
    const auto outcome =
        unpackToEnd(std::make_shared<KVDiskImageUnarchiver>(image, std::nullopt, tools));
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(QFileInfo(dir.file("update/Kavora/bin/kavora")).isExecutable());
    tools.mode = DiskImageTools::Mode::Extract;  // chosen: never mounted, whatever is at hand
    EXPECT_FALSE(tools.mountsWithFuse());
}

TEST(KVDiskImageUnarchiver, AFileThatIsNoImageFails) {
    TempDir dir;
    const DiskImageTools tools = realTools(dir, DiskImageTools::Mode::Extract);
    const auto outcome =
        unpackToEnd(std::make_shared<KVDiskImageUnarchiver>(packageIn(dir), std::nullopt, tools));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, 3000);
    // A failed unpacking leaves only the package in the folder, with no partial output.
    EXPECT_EQ(QDir(dir.file("update")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"Kavora.dmg"});
}

// Four unpackings share one set of tools but have a folder each, since in a common folder the
// later ones would fail on existing targets.
TEST(KVDiskImageUnarchiver, UnpackingsAtOnceEachReportInOrder) {
    TempDir dir;
    FakeImageTools fake(dir, makeFixture(dir));
    std::vector<std::shared_ptr<test::UnpackOutcome>> outcomes;
    for (int i = 0; i < 4; ++i) {
        const QString folder = dir.file(QStringLiteral("update%1").arg(i));
        QDir().mkpath(folder);
        // Creates an empty file; the temporary QFile closes it at the end of the statement.
        QFile(folder + "/Kavora.dmg").open(QIODevice::WriteOnly);
        // Shared with both callbacks, so a report that arrives after a timed-out wait still has a
        // live object to write to.
        auto outcome = std::make_shared<test::UnpackOutcome>();
        outcomes.push_back(outcome);
        // The test keeps no pointer to the unarchiver, so this also checks that the work goes on
        // after the caller has let go.
        std::make_shared<KVDiskImageUnarchiver>(folder + "/Kavora.dmg", std::nullopt, fake.tools)
            ->unarchiveWithCompletionBlock(
                [outcome](const std::optional<UpdateError>& error) {
                    outcome->error = error;
                    outcome->finished = true;
                },
                [outcome](double value) { outcome->progress << value; });
    }
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return std::all_of(outcomes.begin(), outcomes.end(),
                               [](const auto& o) { return o->finished; });
        },
        60000));
    for (const auto& outcome : outcomes) {
        EXPECT_FALSE(outcome->error);
        EXPECT_EQ(outcome->progress, (QList<double>{0.125, 0.5, 0.75, 1.0}));
    }
    // One detach per unpacking: none is skipped or done twice when they overlap.
    EXPECT_TRUE(test::waitUntil([&] { return fake.runs(fake.detachRecord).size() == 4; }));
}

// Under ThreadSanitizer too (it cannot follow the tools' forks, so no tool runs here): reports
// made on pool threads reach the main thread, each unpacking's in the order it made them.
TEST(UnarchiverNotifierThreads, ReportsFromPoolThreadsArriveInOrder) {
    constexpr int kWorks = 8;
    constexpr int kSteps = 50;
    // Sized before the threads start and not resized later, so the references in the callbacks
    // stay valid. Each work writes only to its own index, and only on the main thread, so no lock
    // is needed.
    std::vector<QList<double>> progress(kWorks);
    // 0 is not finished, 1 is success and 2 is failure.
    std::vector<int> finished(kWorks, 0);
    for (int w = 0; w < kWorks; ++w) {
        QThreadPool::globalInstance()->start([w, &progress, &finished] {
            // Lives only as long as the pool job, so reports still on their way to the main thread
            // must not depend on it.
            const UnarchiverNotifier notifier(
                [w, &finished](const std::optional<UpdateError>& error) {
                    EXPECT_TRUE(MainQueue::isCurrent());
                    finished[w] = error ? 2 : 1;
                },
                [w, &progress](double value) {
                    EXPECT_TRUE(MainQueue::isCurrent());
                    progress[w] << value;
                });
            for (int k = 1; k <= kSteps; ++k)
                notifier.notifyProgress(double(k) / kSteps);
            // Odd works fail and even ones succeed, so both endings are tested against the same
            // stream of progress. Failing without a cause must still hand the completion an error,
            // or finished would read 1.
            if (w % 2)
                notifier.notifyFailureWithError(std::nullopt);
            else
                notifier.notifySuccess();
        });
    }
    // Waiting here lets the main thread take in the queued reports. As each work's ending is sent
    // after its 50 steps, a finished work must already have all its progress.
    ASSERT_TRUE(test::waitUntil(
        [&] { return std::all_of(finished.begin(), finished.end(), [](int f) { return f != 0; }); },
        30000));
    QThreadPool::globalInstance()->waitForDone();
    for (int w = 0; w < kWorks; ++w) {
        SCOPED_TRACE(w);
        ASSERT_EQ(progress[w].size(), kSteps);
        // The values were sent rising from 0.02 to 1.0, so a sorted list of full size means that
        // none was lost or overtaken.
        EXPECT_TRUE(std::is_sorted(progress[w].begin(), progress[w].end()));
        EXPECT_EQ(finished[w], w % 2 ? 2 : 1);
    }
}

}  // namespace
}  // namespace kavora
