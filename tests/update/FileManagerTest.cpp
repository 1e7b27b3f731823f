#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "support/TestUtil.h"
#include "update/KVFileManager.h"

namespace kavora {
namespace {

void writeFile(const QString& path, const QByteArray& bytes, int mode = 0644) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode));
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct CopyRefusal {
    const char* what;
    std::function<void(const QString& dir)> setUp;
    const char* source;
    const char* destination;
    const char* domain;
    int code;
    const char* description;
};

const CopyRefusal kCopyRefusals[] = {
    {"missing source", [](const QString&) {}, "gone.bin", "copy.bin", "file", 4,
     "Source file to copy (gone.bin) does not exist."},
    {"destination folder missing, named by its own name",
     [](const QString& d) { writeFile(d + "/a.bin", "a"); }, "a.bin", "nowhere/copy.bin", "file", 4,
     "Destination parent directory to copy into (nowhere) does not exist."},
    {"existing destination",
     [](const QString& d) {
         writeFile(d + "/a.bin", "new");
         writeFile(d + "/copy.bin", "old");
     },
     "a.bin", "copy.bin", "file", 516, "Destination file to copy to (copy.bin) already exists."},
    {"a dangling link at the destination exists too",
     [](const QString& d) {
         writeFile(d + "/a.bin", "new");
         ::symlink("nothing-here", QFile::encodeName(d + "/copy.bin").constData());
     },
     "a.bin", "copy.bin", "file", 516, "Destination file to copy to (copy.bin) already exists."},
};

TEST(KVFileManager, CopyRefusesWhatItMustNotTouch) {
    for (const CopyRefusal& c : kCopyRefusals) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        c.setUp(dir.path());
        UpdateError error;
        EXPECT_FALSE(KVFileManager::defaultManager()->copyItemAtURL(
            dir.file(c.source), dir.file(c.destination), &error));
        EXPECT_EQ(error.domain, c.domain);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.description, c.description);
    }
    test::TempDir dir;  // the refused copy left the existing destination as it was
    writeFile(dir.file("a.bin"), "new");
    writeFile(dir.file("copy.bin"), "old");
    UpdateError error;
    KVFileManager::defaultManager()->copyItemAtURL(dir.file("a.bin"), dir.file("copy.bin"), &error);
    EXPECT_EQ(readFile(dir.file("copy.bin")), "old");
}

TEST(KVFileManager, CopiesATreeWithItsLinksAsLinks) {
    test::TempDir dir;
    const QString app = dir.file("Kavora");
    writeFile(app + "/bin/kavora", "#!/bin/sh\n", 0755);
    writeFile(app + "/share/notes.txt", "notes", 0640);
    QDir().mkpath(app + "/empty");
    ::symlink("bin/kavora", QFile::encodeName(app + "/run").constData());
    ::symlink("/nonexistent/target", QFile::encodeName(app + "/dangling").constData());

    UpdateError error;
    ASSERT_TRUE(KVFileManager::defaultManager()->copyItemAtURL(app, dir.file("Copy"), &error))
        << error.text().toStdString();
    EXPECT_EQ(readFile(dir.file("Copy/bin/kavora")), "#!/bin/sh\n");
    EXPECT_EQ(readFile(dir.file("Copy/share/notes.txt")), "notes");
    EXPECT_EQ(QFileInfo(dir.file("Copy/bin/kavora")).permissions() & QFileDevice::ExeOwner,
              QFileDevice::ExeOwner);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.file("Copy/share/notes.txt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(QFileInfo(dir.file("Copy/empty")).isDir());
    EXPECT_EQ(QFileInfo(dir.file("Copy/run")).symLinkTarget(), dir.file("Copy/bin/kavora"));
    char target[256] = {};
    ASSERT_GT(::readlink(QFile::encodeName(dir.file("Copy/dangling")).constData(), target,
                         sizeof target - 1),
              0);
    EXPECT_STREQ(target, "/nonexistent/target");  // copied as a link, never followed
    // A link at the root is copied as the link itself.
    ASSERT_TRUE(
        KVFileManager::defaultManager()->copyItemAtURL(app + "/run", dir.file("run2"), &error));
    EXPECT_TRUE(QFileInfo(dir.file("run2")).isSymLink());
}

// Takes away the rights of the test's user on the destination folder for the life of the
// object. Root passes by file rights, so its file-system identity becomes nobody's meanwhile.
class WithoutWriteRights {
public:
    explicit WithoutWriteRights(const QString& folder) : folder_(QFile::encodeName(folder)) {
        ::chmod(folder_.constData(), 0555);
        if (::geteuid() == 0) ::setfsuid(65534);
    }
    ~WithoutWriteRights() {
        if (::geteuid() == 0) ::setfsuid(0);
        ::chmod(folder_.constData(), 0755);
    }

private:
    QByteArray folder_;
};

TEST(KVFileManager, PermissionProblemsEndInTheTurnedOffAuthorization) {
    test::TempDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);  // nobody may look in
    writeFile(dir.file("tool/Autoupdate"), "tool", 0755);
    ::chmod(QFile::encodeName(dir.file("tool")).constData(), 0755);
    QDir().mkpath(dir.file("cache"));
    UpdateError error;
    {
        WithoutWriteRights closed(dir.file("cache"));
        EXPECT_FALSE(KVFileManager::defaultManager()->copyItemAtURL(
            dir.file("tool"), dir.file("cache/Kavora (Autoupdate)"), &error));
    }
    EXPECT_EQ(error.domain, "Kavora");
    EXPECT_EQ(error.code, 4001);
    EXPECT_EQ(
        error.description,
        "Unable to grant authorization to perform action because it is explicitly turned off");
    EXPECT_FALSE(QFileInfo::exists(dir.file("cache/Kavora (Autoupdate)")));
}

TEST(KVFileManager, QuarantineReleaseOnlyNeedsTheRoot) {
    test::TempDir dir;
    writeFile(dir.file("Kavora (Autoupdate)/Autoupdate"), "tool", 0755);
    UpdateError error;
    EXPECT_TRUE(KVFileManager::defaultManager()->releaseItemFromQuarantineAtRootURL(
        dir.file("Kavora (Autoupdate)"), &error));
    EXPECT_FALSE(KVFileManager::defaultManager()->releaseItemFromQuarantineAtRootURL(
        dir.file("gone"), &error));
    EXPECT_EQ(error.code, 4);
    EXPECT_EQ(error.description, "Failed to remove quarantine because gone does not exist.");
}

TEST(KVFileManager, RemovesATreeButNotWhatItsLinksPointTo) {
    test::TempDir dir;
    writeFile(dir.file("keep/precious.txt"), "keep");
    writeFile(dir.file("Kavora 1/Kavora.dmg"), "image");
    QDir().mkpath(dir.file("Kavora 1/locked"));
    writeFile(dir.file("Kavora 1/locked/inner"), "x");
    ::chmod(QFile::encodeName(dir.file("Kavora 1/locked")).constData(), 0500);
    ::symlink(QFile::encodeName(dir.file("keep")).constData(),
              QFile::encodeName(dir.file("Kavora 1/link")).constData());
    UpdateError error;
    ASSERT_TRUE(KVFileManager::defaultManager()->removeItemAtURL(dir.file("Kavora 1"), &error))
        << error.text().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.file("Kavora 1")));
    EXPECT_EQ(readFile(dir.file("keep/precious.txt")), "keep");
    EXPECT_FALSE(KVFileManager::defaultManager()->removeItemAtURL(dir.file("Kavora 1"), &error));
    EXPECT_EQ(error.description, "Failed to remove file Kavora 1 because it does not exist.");
}

}  // namespace
}  // namespace kavora
