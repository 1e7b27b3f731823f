// What the application keeps of receivers is the user's alone: the preferences, the receiver
// records and their folders come out 0600 and 0700 under a permissive umask (the logs are
// LoggerTest's), and an existing shared folder keeps its mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "core/ReceiverDatabase.h"
#include "platform/PrivateFiles.h"
#include "platform/UserDefaults.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

unsigned modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

struct Umask {
    explicit Umask(mode_t mask) : before(::umask(mask)) {}
    ~Umask() { ::umask(before); }
    mode_t before;
};

}  // namespace

TEST(PrivateFiles, WhatTheApplicationStoresIsTheUsersAlone) {
    const Umask permissive(022);
    test::TempDir dir;
    struct Case {
        const char* what;
        std::function<void(const QString& folder, const QString& file)> make;
    };
    const Case cases[] = {
        {"preferences",
         [](const QString&, const QString& file) {
             UserDefaults defaults(file);
             defaults.setString("KavoraMacClientName", "Tester");
             EXPECT_TRUE(defaults.synchronize());
         }},
        {"receiver records",
         [](const QString&, const QString& file) {
             auto database = ReceiverDatabase::open(file, 1);
             ASSERT_TRUE(database);
             EXPECT_FALSE(database->isInMemory());
             EXPECT_TRUE(database->insertOrUpdate(ReceiverDatabase::Table::HistoryDeviceList,
                                                  {"10.0.0.2", "Room", 1.0}));
         }},
        {"a private folder",
         [](const QString& folder, const QString& file) {
             ASSERT_TRUE(makePrivateFolder(folder, false));
             ASSERT_TRUE(makePrivateFile(file));
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString top = dir.file(QString::number(n++));
        const QString folder = top + "/deeper";
        const QString file = folder + "/data";
        c.make(folder, file);
        EXPECT_EQ(modeOf(file), 0600u);
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(top), 0700u);  // made on the way, private too
    }
    // The preferences rewritten keep their mode.
    const QString again = dir.file("0/deeper/data");
    {
        UserDefaults defaults(again);
        defaults.setString("KavoraMacClientName", "Someone else");
        EXPECT_TRUE(defaults.synchronize());
    }
    EXPECT_EQ(modeOf(again), 0600u);
}

TEST(PrivateFiles, AFolderThatExistsKeepsItsModeUnlessItIsTheApplicationsOwn) {
    const Umask permissive(022);
    test::TempDir dir;
    const QString shared = dir.file("shared"), own = dir.file("own");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_TRUE(QDir().mkpath(own));
    ::chmod(QFile::encodeName(shared).constData(), 0755);
    ::chmod(QFile::encodeName(own).constData(), 0755);
    EXPECT_TRUE(makePrivateFolder(shared, false));
    EXPECT_TRUE(makePrivateFolder(own, true));
    EXPECT_EQ(modeOf(shared), 0755u);
    EXPECT_EQ(modeOf(own), 0700u);
}
