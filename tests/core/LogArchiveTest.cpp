#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include "core/LogArchive.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {
// Missing parent folders are created first, since QFile::open does not create them. The ASSERT
// leaves only this helper, so the calling test goes on after a failure.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}
}  // namespace

TEST(LogArchive, NamesHaveNoSpaces) {
    EXPECT_EQ(KavoraGlobal::logArchivePrefix(), "KavoraMacClientLog");
    // Each field is padded to two digits, so 8:05:09 becomes 08-05-09 and names sort by time.
    EXPECT_EQ(KavoraGlobal::logArchiveName(QDateTime(QDate(2026, 12, 19), QTime(8, 5, 9))),
              "KavoraMacClientLog-2026-12-19-08-05-09.zip");
}

TEST(LogArchive, DeletionTable) {
    struct Case {
        const char* name;
        bool deletedWithNo, deletedWithYes;
    };
    // With the flag off, a file goes only if it ends in .zip and its name contains the archive
    // prefix anywhere. With it on, the serverlog zip goes too, but notes.zip stays, so the flag
    // does not mean every zip.
    const Case cases[] = {
        {"KavoraMacClientLog-2026-12-01-10-00-00.zip", true, true},
        {"old KavoraMacClientLog copy.zip", true, true},  // contains the prefix
        {"serverlog-2026-12-01.zip", false, true},
        {"serverlog-2026-12-01.zip.part", false, false},
        {"KavoraMacClientLog.log", false, false},               // a plain log file is never deleted
        {"Kavora MacClientLog-with-spaces.zip", false, false},  // spaces: not the prefix
        {"com.kavora.KavoraPub 2026-12-01--10-00-00-000.log", false, false},
        {"notes.zip", false, false},
    };
    for (bool flag : {false, true}) {
        // A fresh folder for each flag value brings back the files that the previous pass deleted.
        test::TempDir dir;
        for (const auto& c : cases)
            writeFile(dir.file(c.name), "x");
        KavoraGlobal::deleteZipFilesInLogDirectory(dir.path(), flag);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (flag ? " YES" : " NO"));
            EXPECT_EQ(!QFile::exists(dir.file(c.name)), flag ? c.deletedWithYes : c.deletedWithNo);
        }
    }
}

TEST(LogArchive, UnreadableFolderDeletesNothingAndDoesNotCrash) {
    // There is nothing to compare; the test passes if the call returns.
    KavoraGlobal::deleteZipFilesInLogDirectory("/nonexistent/kavora-logs", true);
}

TEST(LogArchive, ZipHoldsRelativeFilesOnlyWithoutItselfOrLinkedFiles) {
    test::TempDir dir;
    test::TempDir outside;
    writeFile(dir.file("app.log"), "first log\n");
    writeFile(dir.file("sub/deeper/byom.log"), QByteArray(100000, 'b'));
    writeFile(dir.file(".hidden.log"), "hidden\n");
    QDir().mkpath(dir.file("emptydir"));
    writeFile(outside.file("secret.txt"), "secret\n");
    ASSERT_TRUE(QFile::link(outside.file("secret.txt"), dir.file("link-to-secret.txt")));
    ASSERT_TRUE(QFile::link(outside.path(), dir.file("linked-dir")));

    // The archive is written into the very folder it packs, so it has to leave itself out.
    const QString archive = dir.file(KavoraGlobal::logArchiveName(QDateTime::currentDateTime()));
    ASSERT_TRUE(KavoraGlobal::zipFolderAtPath(dir.path(), archive));

    QString out;
    EXPECT_EQ(test::runProgram("unzip", {"-t", archive}, &out), 0) << out.toStdString();

    const QString script =
        "import sys, zipfile\n"
        "for n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)\n";
    ASSERT_EQ(test::runProgram("python3", {"-c", script, archive}, &out), 0) << out.toStdString();
    const QStringList names = out.split('\n', Qt::SkipEmptyParts);
    // The exact set also shows that emptydir gets no entry and that neither the linked file nor
    // the linked folder is followed. Comparing sets leaves the order of the entries open.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()),
              (QSet<QString>{"app.log", "sub/deeper/byom.log", ".hidden.log"}));
}

TEST(LogArchive, CreateZipLogRevealsFirstThenReportsOnTheMainThread) {
    test::TempDir dir;
    writeFile(dir.file("app.log"), "log\n");
    QStringList steps;
    bool finished = false;
    QString archivePath;
    KavoraGlobal::CreateZipLogHooks hooks;
    hooks.reveal = [&](const QString& folder) {
        steps << "reveal";
        EXPECT_EQ(folder, dir.path());
        EXPECT_TRUE(QDir(dir.path()).entryList({"*.zip"}).isEmpty());  // before the archive
        return true;
    };
    hooks.showArchive = [&](const QString&) { steps << "showArchive"; };
    hooks.done = [&](bool ok, const QString& archive) {
        steps << (ok ? "done" : "failed");
        archivePath = archive;
        finished = true;
    };
    hooks.now = [] { return QDateTime(QDate(2026, 12, 19), QTime(10, 0, 0)); };
    KavoraGlobal::createZipLog(dir.path(), hooks);
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
    EXPECT_EQ(steps, (QStringList{"reveal", "done"}));
    EXPECT_EQ(QFileInfo(archivePath).fileName(), "KavoraMacClientLog-2026-12-19-10-00-00.zip");
    EXPECT_TRUE(QFile::exists(archivePath));
}

TEST(LogArchive, WhereTheFolderCannotBeShownTheArchivesPathIs) {
    test::TempDir dir;
    writeFile(dir.file("app.log"), "log\n");
    QString shown;
    bool finished = false;
    KavoraGlobal::CreateZipLogHooks hooks;
    hooks.reveal = [](const QString&) { return false; };  // no handler for folders
    hooks.showArchive = [&](const QString& archive) {
        EXPECT_TRUE(QFile::exists(archive));  // once written
        shown = archive;
    };
    hooks.done = [&](bool, const QString&) { finished = true; };
    KavoraGlobal::createZipLog(dir.path(), hooks);
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
    EXPECT_EQ(QFileInfo(shown).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_TRUE(shown.endsWith(".zip"));
}
