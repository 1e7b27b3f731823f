#include <gtest/gtest.h>

#include <QSet>

#include "core/ShareFileTypes.h"

using namespace kavora::KavoraGlobal;

TEST(ShareFileTypes, ListHas114EntriesWithFourRepeats) {
    const QStringList types = getSupportedShareFileTypes();
    EXPECT_EQ(types.size(), 114);
    EXPECT_EQ(QSet<QString>(types.begin(), types.end()).size(), 110);
    for (const char* repeated : {"m3u", "ppt", "pptx", "mp3"})
        EXPECT_EQ(types.count(repeated), 2) << repeated;
    EXPECT_EQ(types.first(), "mp1");
    EXPECT_EQ(types.last(), "mp3");
    EXPECT_EQ(types.indexOf("pdf"), 74);
    // The map is matched by exact text, so a capital or a leading dot here would break the lookup
    // of '.' + type.
    for (const QString& type : types) {
        EXPECT_FALSE(type.startsWith('.')) << type.toStdString();
        EXPECT_EQ(type, type.toLower());
    }
}

// Checks both directions, adding the dot to go from list to map and cutting it off to go back. The
// 110 keys are the 114 entries less the four repeats.
TEST(ShareFileTypes, MimeMapHoldsExactlyTheDistinctTypes) {
    const QHash<QString, QString> map = getAllMimeType();
    EXPECT_EQ(map.size(), 110);
    const QStringList types = getSupportedShareFileTypes();
    for (const QString& type : types)
        EXPECT_TRUE(map.contains('.' + type)) << type.toStdString();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        EXPECT_TRUE(types.contains(it.key().mid(1))) << it.key().toStdString();
    // 63 MIME types, as the table groups them.
    const QList<QString> values = map.values();
    // Both iterators must come from the same list, which is why the values were first put in a
    // variable.
    EXPECT_EQ(QSet<QString>(values.begin(), values.end()).size(), 63);
}

TEST(ShareFileTypes, Lookups) {
    const QHash<QString, QString> map = getAllMimeType();
    struct Case {
        const char* key;
        const char* mime;  // nullptr: no entry
    };
    // A key without an entry is tested with contains, since value() would just return an empty
    // string.
    const Case cases[] = {
        {".pdf", "application/pdf"},
        {".aac", "audio/aac-adts"},
        {".m3u", "application/x-mpegurl"},
        {".m3u8", "audio/x-mpegurl"},
        {".mkv", "video/*"},
        {".mp3", "audio/x-mpeg"},
        {".mpga", "audio/mpeg"},
        {".pptx", "application/vnd.ms-powerpoint"},
        {".docx", "application/msword"},
        {".xml", "text/plain"},
        {".jpg", "image/jpeg"},
        {".z", "application/x-compress"},
        {".PDF", nullptr},  // capitals have no entry
        {".Mkv", nullptr},
        {"pdf", nullptr},  // keys keep their dot
        {".exe", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.mime)
            EXPECT_EQ(map.value(c.key), c.mime);
        else
            EXPECT_FALSE(map.contains(c.key));
    }
}

TEST(ShareFileTypes, SharedFileMimeTypeFromTheLastDot) {
    struct Case {
        const char* path;
        const char* mime;
    };
    // The text from the last dot is the key: "archive.tar.gz" gives ".gz". For "/home/me.d/notes"
    // it would be ".d/notes", which is no key, so the fallback applies.
    const Case cases[] = {
        {"/home/me/Talk.final.pptx", "application/vnd.ms-powerpoint"},
        {"file:///home/me/film.mkv", "video/*"},
        {"/home/me/REPORT.PDF", "*/*"},  // case-sensitive
        {"/home/me/archive.tar.gz", "application/x-gzip"},
        {"/home/me/notes", "*/*"},    // no dot
        {"/home/me.d/notes", "*/*"},  // the last dot is in a folder name
        {"/home/me/setup.exe", "*/*"},
        {"", "*/*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(mimeTypeForSharedFile(c.path), c.mime);
    }
}
