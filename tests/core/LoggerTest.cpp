/*
 * Runs the logger against temporary folders and reads back what it wrote, or listens through the
 * capture hook. Each test that writes files calls initLogTool, logs, and calls shutdown before it
 * looks at the folder. Hooks refer to local variables of their test, so they are removed before
 * the test ends.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <mutex>

#include "core/Logger.h"
#include "core/RollingFileSink.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {
QStringList logFiles(const QString& folder) {
    return QDir(folder).entryList({log::RollingFileSink::filePrefix() + "*.log"}, QDir::Files,
                                  QDir::Name);
}
// Joins the log files in name order into one text, so a check need not know which file a line
// landed in. A file that cannot be opened is skipped.
QString readAll(const QString& folder) {
    QString text;
    for (const QString& name : logFiles(folder)) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
    }
    return text;
}
}  // namespace

TEST(Logger, RollsDailyAndKeepsSevenFiles) {
    test::TempDir dir;
    QDateTime now = QDateTime(QDate(2026, 12, 1), QTime(9, 0));
    // The options are the folder, the file age in seconds, the number of files to keep and a
    // clock. The clock reads now by reference, so moving now forward moves the logger's time
    // without waiting.
    log::initLogTool({dir.path(), 86400, 7, [&] { return now; }});
    KVLogInfo("day {}", 0);
    KVLogError("error on day {}", 0);
    now = now.addSecs(86399);  // not yet a day
    KVLogError("still day 0");
    log::shutdown();
    EXPECT_EQ(logFiles(dir.path()).size(), 1);

    // The second run continues in the same folder, so files from before the restart count towards
    // the limit. Ten messages, each 86400 seconds after the one before, need a file each; with
    // seven kept, days 4 to 10 remain and day 3 is gone.
    log::initLogTool({dir.path(), 86400, 7, [&] { return now; }});
    for (int day = 1; day <= 10; ++day) {
        now = now.addSecs(86400);
        KVLogError("error on day {}", day);
    }
    log::shutdown();
    const QStringList files = logFiles(dir.path());
    EXPECT_EQ(files.size(), 7);
    const QString text = readAll(dir.path());
    EXPECT_TRUE(text.contains("error on day 10"));
    EXPECT_FALSE(text.contains("error on day 3\n"));  // rolled away with its file
}

TEST(Logger, VerboseMessagesAreNeverWrittenAndEveryOtherLevelIs) {
    test::TempDir dir;
    log::initLogTool(log::logOptions(dir.path()));
    std::mutex lock;
    QStringList captured;
    // The mutex covers calls of the hook from a thread other than the test's. Once the hook is
    // removed, captured can be read without it.
    log::setCaptureHook([&](int, const std::string& m) {
        std::lock_guard g(lock);
        captured << QString::fromStdString(m);
    });
    KVLogVerbose("verbose line");
    KVLogDebug("debug line");
    KVLogInfo("info line");
    KVLogWarn("warning line");
    KVLogError("error line");
    log::shutdown();
    log::setCaptureHook(nullptr);
    const QString text = readAll(dir.path());
    EXPECT_FALSE(text.contains("verbose line"));
    for (const char* line : {"debug line", "info line", "warning line", "error line"})
        EXPECT_TRUE(text.contains(line)) << line;
    EXPECT_FALSE(captured.contains("verbose line"));
}

TEST(Logger, SystemLogLinesReachTheCaptureHookVerbatim) {
    QStringList captured;
    log::setCaptureHook([&](int flag, const std::string& m) {
        // System log lines arrive with flag 0; messages with other flags are ignored here.
        if (flag == 0) captured << QString::fromStdString(m);
    });
    KVSysLog("zobu,connect {} port failed", 51040);
    log::setCaptureHook(nullptr);
    EXPECT_EQ(captured, QStringList{"zobu,connect 51040 port failed"});
}
