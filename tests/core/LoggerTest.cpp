#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <mutex>

#include "core/InputLimits.h"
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

TEST(Logger, EveryMessageIsOneLineAndReceiverTextIsCut) {
    struct Case {
        const char* what;
        std::string written;
        std::string expected;
    };
    const std::string mib(1 << 20, 'a');
    const Case cases[] = {
        {"plain text as it is", log::receiverText(QByteArray("Living room")), "Living room"},
        {"a line break cannot forge a line",
         log::receiverText(QByteArray("TV\r\n2027/01/01 00:00:00:000 [error] forged")),
         "TV\\r\\n2027/01/01 00:00:00:000 [error] forged"},
        {"other control characters", log::receiverText(QByteArray("a\tb\x01\x7f", 5)),
         "a\\tb\\x01\\x7f"},
        {"a NUL", log::receiverText(QByteArray("a\0b", 3)), "a\\x00b"},
        {"a MiB cut to the limit with its length",
         log::receiverText(QByteArray::fromStdString(mib)),
         std::string(512, 'a') + "... (1048576 bytes)"},
        {"UTF-8 kept whole", log::receiverText(QString::fromUtf8("Küche")), "Küche"},
        {"any message is cut too", log::oneLine(mib, log::kMaxMessageBytes),
         std::string(log::kMaxMessageBytes, 'a') + "... (1048576 bytes)"},
        {"a cut never splits a character", log::oneLine("ab\xc3\xa9", 3), "ab... (4 bytes)"},
        {"the message's own line end goes", log::oneLine("failed \n", 100), "failed "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.written, c.expected) << c.what;
}

TEST(Logger, AReceiversMegabyteLineIsWrittenAsOneShortLine) {
    test::TempDir dir;
    log::initLogTool(log::logOptions(dir.path()));
    QByteArray line(1 << 20, 'x');
    line.replace(1000, 2, "\r\n");
    KVLogInfo("parserStr:<{}>", log::receiverText(line));
    KVLogInfo("raw {}", std::string(line.constData(), std::size_t(line.size())));  // not marked
    log::shutdown();
    const QStringList lines = readAll(dir.path()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith("... (1048576 bytes)>")) << lines[0].right(40).toStdString();
    EXPECT_LT(lines[0].size(), 1024);
    EXPECT_LT(lines[1].size(), int(log::kMaxMessageBytes) + 512);
}

TEST(Logger, FilesRollBySizeAndStayPrivateUnderAnyUmask) {
    test::TempDir dir;
    const QString folder = dir.file("logs");
    const mode_t before = ::umask(022);
    log::Options options = log::logOptions(folder);
    options.maxFileBytes = 4096;
    log::initLogTool(options);
    for (int i = 0; i < 2000; ++i)
        KVLogInfo("line {} {}", i, std::string(100, 'y'));
    log::shutdown();
    ::umask(before);
    const QStringList files = logFiles(folder);
    EXPECT_EQ(files.size(), 7);  // 2000 lines of about 150 bytes: many files, seven kept
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const QString& name : files) {
        const QString path = QDir(folder).filePath(name);
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name.toStdString();
        EXPECT_LT(info.st_size, 4096 + 512) << name.toStdString();
    }
    // The newest seven: the last lines written, none of the first.
    const QString text = readAll(folder);
    EXPECT_TRUE(text.contains("line 1999 "));
    EXPECT_TRUE(text.contains("line 1990 "));
    EXPECT_FALSE(text.contains("line 0 "));
}

TEST(Logger, AWarningRepeatedWordForWordIsWrittenOncePerWindow) {
    InputLimits::current().logRepeatWindowMs = 200;
    QStringList captured;
    std::mutex lock;
    log::setCaptureHook([&](int, const std::string& m) {
        std::lock_guard g(lock);
        captured << QString::fromStdString(m);
    });
    auto warn = [](int n) { KVLogWarn("receiver said {}", n); };
    for (int i = 0; i < 100; ++i)
        warn(7);
    warn(8);  // another text: written
    test::spin(250);
    warn(7);  // the window has passed: written with the count of those left out
    log::setCaptureHook(nullptr);
    InputLimits::reset();
    EXPECT_EQ(captured, (QStringList{"receiver said 7", "receiver said 8",
                                     "receiver said 7 (and 99 more like it)"}));
}

// A full disk, as the file-size limit stands in for it: the failure is told once on standard
// error, not once per line and not never.
TEST(Logger, AFailedWriteIsToldOnce) {
    test::TempDir dir;
    const QString errors = dir.file("stderr");
    log::initLogTool(log::logOptions(dir.file("logs")));
    KVLogInfo("before the disk fills");
    std::fflush(stderr);
    const int savedStderr = ::dup(2);
    const int errorFile = ::open(QFile::encodeName(errors).constData(), O_WRONLY | O_CREAT, 0600);
    ::dup2(errorFile, 2);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // Lines that the terminal does not show, so that only the log file fills.
    for (int i = 0; i < 200; ++i)
        KVLogInfo("line {} {}", i, std::string(100, 'z'));
    log::shutdown();  // every line has been tried
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    std::fflush(stderr);
    ::dup2(savedStderr, 2);
    ::close(savedStderr);
    ::close(errorFile);
    QFile file(errors);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString told = QString::fromUtf8(file.readAll());
    EXPECT_EQ(told.count("could not be written"), 1) << told.toStdString();
}
