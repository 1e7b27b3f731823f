/*
 * Drives KVLog objects on temporary folders and checks the bytes that end up in byom.log: line
 * format, appending, cutting, rotation and whole lines from concurrent writers. A line observer
 * shows what the log puts out, also when no file can be opened. Rotation is tested to the byte, so
 * lineLength() first measures a real line, whose length varies with the process and thread ids.
 */
#include "byom/KVLog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <thread>
#include <vector>

#include "support/TestUtil.h"

namespace kavora {
namespace {

// A file that cannot be opened reads as empty, so a missing log fails the checks on its content.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because the ASSERT macros need it; a failure leaves this helper and marks the test
// as failed, but the caller runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The length of one line of this thread with this message, as a log elsewhere writes it.
qint64 lineLength(const char* message) {
    test::TempDir dir;
    {
        // Uses the tag of the rotation test, since tag, message, process id and thread id together
        // fix the length. The inner scope destroys the log before the size is read.
        KVLog probe(dir.path().toStdString());
        probe.debug(__FILE__, __LINE__, __func__, "ByomApi_70", "%s", message);
    }
    return QFileInfo(dir.file("byom.log")).size();
}

TEST(KVLog, LineFormatWithAndWithoutTag) {
    test::TempDir dir;
    {
        KVLog log(dir.path().toStdString());
        log.debug(__FILE__, __LINE__, __func__, "ByomApi_60", "connect error:%d", 3);
        log.warn(__FILE__, __LINE__, __func__, nullptr, "no tag %s", "here");
        log.error(__FILE__, __LINE__, __func__, "ByomApi_70", "ends in its own newline\n");
    }
    const QList<QByteArray> lines = readAll(dir.file("byom.log")).split('\n');
    ASSERT_EQ(lines.size(), 5);  // three lines, the empty one a caller's "\n" leaves, the end
    const QString prefix =
        QStringLiteral(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\]\[%1\]\[\d+\])")
            .arg(QCoreApplication::applicationPid());
    EXPECT_TRUE(QRegularExpression(prefix + R"(\[ByomApi_60\]connect error:3$)")
                    .match(QString::fromUtf8(lines[0]))
                    .hasMatch())
        << lines[0].constData();
    // No tag: no empty brackets, the message follows the thread id.
    EXPECT_TRUE(
        QRegularExpression(prefix + "no tag here$").match(QString::fromUtf8(lines[1])).hasMatch())
        << lines[1].constData();
    EXPECT_TRUE(lines[2].endsWith("[ByomApi_70]ends in its own newline"));
    EXPECT_TRUE(lines[3].isEmpty());
}

TEST(KVLog, AppendsToEarlierRunsAndMakesMissingFolders) {
    test::TempDir dir;
    // None of the three levels exists yet, so the log has to create the whole path.
    const QString folder = dir.file("cache/deeper/com.kavora.KavoraPub");
    {
        KVLog first(folder.toStdString());
        first.debug(__FILE__, __LINE__, __func__, nullptr, "first run");
    }
    // The topmost of the created folders must already be closed to group readers, not just the
    // last one.
    EXPECT_EQ(QFileInfo(dir.file("cache")).permissions() & QFile::ReadGroup, 0);
    {
        KVLog second(folder.toStdString());
        second.debug(__FILE__, __LINE__, __func__, nullptr, "second run");
    }
    const QByteArray text = readAll(folder + "/byom.log");
    EXPECT_TRUE(text.contains("first run\n")) << text.constData();
    EXPECT_TRUE(text.contains("second run\n"));
    EXPECT_LT(text.indexOf("first run"), text.indexOf("second run"));
}

TEST(KVLog, WithoutAFileLinesStillGoOut) {
    test::TempDir dir;
    // A plain file as the parent makes creating the folder impossible even for root, which missing
    // permissions would not.
    writeFile(dir.file("plain"), "a file where the folder should be");
    KVLog log(dir.file("plain/cache").toStdString());
    std::vector<std::string> seen;
    log.setLineObserver([&](const std::string& line) { seen.push_back(line); });
    log.error(__FILE__, __LINE__, __func__, "ByomApi_70", "still %s", "printed");
    EXPECT_FALSE(log.hasFile());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].ends_with("[ByomApi_70]still printed\n"));
}

TEST(KVLog, ALongMessageIsCutAndKeepsItsNewline) {
    test::TempDir dir;
    KVLog log(dir.path().toStdString());
    std::string seen;
    log.setLineObserver([&](const std::string& line) { seen = line; });
    const std::string big(3 * KVLog::kMaxLineBytes, 'x');
    log.debug(__FILE__, __LINE__, __func__, "ByomApi_70", "%s", big.c_str());
    // The limit covers the whole line, prefix and newline included, so the message is cut by that
    // much more.
    EXPECT_EQ(seen.size(), KVLog::kMaxLineBytes);
    EXPECT_EQ(seen.back(), '\n');
    EXPECT_EQ(QFileInfo(dir.file("byom.log")).size(), qint64(KVLog::kMaxLineBytes));
}

// The line that brings the file to 10 MiB still lands in it; the file then becomes byom.log.1
// and the next line starts a new byom.log. A second rotation replaces the first backup.
TEST(KVLog, RotatesAtTenMebibytes) {
    const qint64 line = lineLength("m");
    ASSERT_GT(line, 0);
    test::TempDir dir;
    const QString current = dir.file("byom.log"), backup = dir.file("byom.log.1");
    // Filled so that one line brings the file to exactly one byte below the limit: (limit - line -
    // 1) + line = limit - 1, which must not rotate yet.
    writeFile(current, QByteArray(KVLog::kRotateBytes - line - 1, 'e'));
    KVLog log(dir.path().toStdString());

    log.debug(__FILE__, __LINE__, __func__, "ByomApi_70", "m");
    EXPECT_EQ(QFileInfo(current).size(), KVLog::kRotateBytes - 1);
    EXPECT_FALSE(QFileInfo::exists(backup));

    log.debug(__FILE__, __LINE__, __func__, "ByomApi_70", "m");
    // The second line crosses the limit and is still written to the old file before that is
    // renamed, so the backup is larger than kRotateBytes by line - 1 bytes.
    EXPECT_EQ(QFileInfo(backup).size(), KVLog::kRotateBytes - 1 + line);
    EXPECT_TRUE(readAll(backup).endsWith("]m\n"));
    // QFileInfo gives size 0 for a missing file as well as for an empty one, so this holds whether
    // the new file is created at once or with the next line.
    EXPECT_EQ(QFileInfo(current).size(), 0);

    log.debug(__FILE__, __LINE__, __func__, "ByomApi_70", "m");
    EXPECT_EQ(QFileInfo(current).size(), line);

    // Fill the new file up to the boundary again: the first backup is replaced.
    const std::string filler(KVLog::kMaxLineBytes, 'f');
    // Stops at the rotation, when byom.log is gone or empty again; the line written just before
    // this loop makes sure it is entered.
    while (QFileInfo::exists(current) && QFileInfo(current).size() > 0)
        log.debug(__FILE__, __LINE__, __func__, nullptr, "%s", filler.c_str());
    const QByteArray second = readAll(backup);
    EXPECT_GE(second.size(), KVLog::kRotateBytes);
    // The letter 'e' came from the first file's filler and occurs in none of the lines logged
    // here, so its absence proves that the old backup was replaced and not appended to.
    EXPECT_FALSE(second.contains('e'));
    EXPECT_TRUE(second.startsWith("["));
}

// Writers on several threads at once: every line in the file is whole and each is there once.
TEST(KVLogThreads, ConcurrentWritersGiveWholeLines) {
    test::TempDir dir;
    constexpr int kThreads = 4, kLines = 400;
    {
        KVLog log(dir.path().toStdString());
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t)
            writers.emplace_back([&log, t] {
                for (int i = 0; i < kLines; ++i)
                    log.debug(__FILE__, __LINE__, __func__, "ByomApi_60", "writer %d line %d %s", t,
                              i, std::string(200, char('a' + t)).c_str());
            });
        // All writers hold a reference to log, so they are joined before the scope destroys it.
        for (std::thread& writer : writers)
            writer.join();
    }
    const QList<QByteArray> lines = readAll(dir.file("byom.log")).split('\n');
    // The extra element is the empty piece after the last newline.
    ASSERT_EQ(lines.size(), kThreads * kLines + 1);
    // One letter and 199 repeats of it make up the 200 the writer sent, so text from another
    // thread inside a line breaks the match.
    const QRegularExpression whole(
        R"(^\[[^\]]+\]\[\d+\]\[\d+\]\[ByomApi_60\]writer (\d) line (\d+) ([a-d])\3{199}$)");
    QSet<QString> seen;
    for (int i = 0; i < kThreads * kLines; ++i) {
        const QRegularExpressionMatch match = whole.match(QString::fromUtf8(lines[i]));
        ASSERT_TRUE(match.hasMatch()) << lines[i].constData();
        // The letter must belong to the writer named in the same line: writer 2 sends 'c', and 'c'
        // - 'a' is 2.
        EXPECT_EQ(match.captured(3).at(0).unicode() - 'a', match.captured(1).toInt());
        seen.insert(match.captured(1) + "/" + match.captured(2));
    }
    // 4 * 400 = 1600 lines with 1600 different writer/line pairs means that none is lost and none
    // doubled.
    EXPECT_EQ(seen.size(), kThreads * kLines);
}

}  // namespace
}  // namespace kavora
