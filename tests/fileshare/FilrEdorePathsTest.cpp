// The path rules of file sharing: what the receiver is told and which file a request names.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/ShareFileTypes.h"
#include "fileshare/FilrEdorePaths.h"
#include "support/TestUtil.h"

using namespace kavora;
using namespace kavora::FilrEdorePaths;

namespace {

// The escaping of python's urllib, which receivers' HTTP stacks decode.
QString quoted(const QString& path) {
    // The path is passed as an argument and not pasted into the script, so quotes and dollar signs
    // in it need no escaping. The script writes no newline, which would otherwise become part of
    // the result.
    QString out;
    const int rc = test::runProgram(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import sys, urllib.parse; sys.stdout.write(urllib.parse.quote(sys.argv[1]))"),
         path},
        &out);
    EXPECT_EQ(rc, 0);
    return out;
}

}  // namespace

TEST(FilrEdorePathsTest, AnnouncedPathsOfBootAndMountedVolumes) {
    const QStringList roots = mountRootsForUser(QStringLiteral("ann"));
    // The boot volume name is used only when the file lies on no mounted volume. For
    // "/run/media/ann/Stick 2/a/b.txt" the mount root is dropped, "Stick 2" becomes the first
    // segment and "Disk" does not appear.
    struct Case {
        const char* local;
        const char* bootVolume;
        const char* announced;
    } cases[] = {
        {"/home/ann/My File.pdf", "Macro HD", "/Macro%20HD/home/ann/My%20File.pdf"},
        {"/media/ann/USB/x.mp4", "Macro HD", "/USB/x.mp4"},
        {"/run/media/ann/Stick 2/a/b.txt", "Disk", "/Stick%202/a/b.txt"},
        // A folder beside the mount roots is a folder of the boot volume.
        {"/media/annex/x.mp4", "Disk", "/Disk/media/annex/x.mp4"},
        {"/media/ann/x.mp4", "Disk", "/Disk/media/ann/x.mp4"},  // no volume folder
        {"/home/ann//a/./b/../c.txt", "Disk", "/Disk/home/ann/a/c.txt"},
        {"/home/ann/Überblick & (1).pdf", "Disk",
         "/Disk/home/ann/%C3%9Cberblick%20%26%20%281%29.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        // The mapping takes two steps: the local path becomes a file URL whose shape marks mounted
        // volumes, and the announced path is derived from that URL. Escaping works on UTF-8 bytes,
        // so the one letter Ü becomes %C3%9C.
        const QString url = volumeShapedFileURL(QString::fromUtf8(c.local), roots);
        EXPECT_EQ(sharedFilePathForURL(url, QString::fromUtf8(c.bootVolume)),
                  QString::fromUtf8(c.announced));
    }
    // The volume rule looks at the first path segment, not at character positions.
    EXPECT_EQ(sharedFilePathForURL(QStringLiteral("file:///VolumesX/a.txt"), QStringLiteral("D")),
              QStringLiteral("/D/VolumesX/a.txt"));
}

TEST(FilrEdorePathsTest, EscapingIsUrllibsQuote) {
    for (const char* path : {"/home/a/My File.pdf", "/tmp/100% sure?#x.txt", "/tmp/ä ö/ü.mp4",
                             "/tmp/a+b=c;d,e@f$g'h!i*j.txt", "/tmp/~user-_.x"}) {
        SCOPED_TRACE(path);
        const QString local = QString::fromUtf8(path);
        // Without mount roots no path counts as a mounted volume, so the URL is just the scheme
        // and the escaped path, and the escaping can be compared alone.
        EXPECT_EQ(volumeShapedFileURL(local, {}), QStringLiteral("file://") + quoted(local));
    }
}

TEST(FilrEdorePathsTest, MimeTypesAndTheOpenfileCommand) {
    struct Case {
        const char* path;
        const char* mime;
    } cases[] = {
        {"/D/a/My%20File.pdf", "application/pdf"},
        {"/D/a/clip.mp4", "video/mp4"},
        {"/D/a/REPORT.PDF", "*/*"},  // the table is looked up as it stands
        {"/D/a/noextension", "*/*"},
        {"/D/a.b/unknown.xyz", "*/*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(KavoraGlobal::mimeTypeForSharedFile(QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.mime));
    }
    // Spaces separate the fields of the Open line, so the path must stay escaped. A plain space in
    // it would move the boundary between path and type.
    EXPECT_EQ(
        openfileCommand(QStringLiteral("/D/My%20File.pdf"), QStringLiteral("application/pdf")),
        QByteArray("Openfile\r\nOpen /D/My%20File.pdf application/pdf\r\n\r\n"));
}

TEST(FilrEdorePathsTest, RequestsMapInsideTheDocumentRootOnly) {
    test::TempDir dir;
    const QString root = dir.file(QStringLiteral("Volumes"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Disk/site")));
    // Only this index file is created. "My File.pdf" and "empty" do not exist on disk, yet they
    // map to paths, so a mapped path is no proof that there is a file.
    QFile index(root + QStringLiteral("/Disk/site/index.htm"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));

    // An empty optional means that the request is refused. URIs are decoded twice: %2520 becomes
    // %20 and then a space. Likewise %252e%252e turns into two dots only in the second round, so
    // the check for leaving the root has to follow both. A path with dots that stays inside, such
    // as /Disk/a/../My%20File.pdf, is still accepted.
    struct Case {
        const char* uri;
        bool allowDirectory;
        std::optional<QString> path;
    } cases[] = {
        {"/Disk/My%20File.pdf", true, root + QStringLiteral("/Disk/My File.pdf")},
        {"/Disk/My%2520File.pdf", true, root + QStringLiteral("/Disk/My File.pdf")},  // twice
        {"/Disk/My%20File.pdf?x=1#top", true, root + QStringLiteral("/Disk/My File.pdf")},
        {"/Disk/a/../My%20File.pdf", true, root + QStringLiteral("/Disk/My File.pdf")},
        {"/Disk/site", false, root + QStringLiteral("/Disk/site/index.htm")},
        {"/Disk/site", true, root + QStringLiteral("/Disk/site")},
        {"/Disk/empty", true, root + QStringLiteral("/Disk/empty")},
        {"/../etc/passwd", true, std::nullopt},
        {"/%2e%2e/etc/passwd", true, std::nullopt},
        {"/%252e%252e/etc/passwd", true, std::nullopt},
        {"/Disk/%zz", true, std::nullopt},      // not decodable the first time
        {"/Disk/%25zz", true, std::nullopt},    // nor the second
        {"/Disk/a%2500b", true, std::nullopt},  // a NUL inside
        {"/Disk/%ff.txt", true, std::nullopt},  // no UTF-8
        {"/", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        // The flag decides what a folder maps to: /Disk/site gives the folder itself when
        // directories are allowed, and its index.htm when they are not.
        EXPECT_EQ(filePathForURI(QString::fromUtf8(c.uri), root, c.allowDirectory), c.path);
    }
    // Without a document root there is nothing to stay inside of, so even a harmless path is
    // refused rather than resolved from the file system's root.
    EXPECT_EQ(filePathForURI(QStringLiteral("/Disk/a"), QString(), true), std::nullopt);
}
