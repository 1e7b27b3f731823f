// The key file is read only while nobody but its owner may read or change it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <string>

#include "CryptoOracle.h"
#include "streamserver/rsakey.h"
#include "streamserver/rsakey_file.h"

namespace {

TEST(RsaKeyFile, ReadOnlyWhenPrivate) {
    kavora::test::TempDir dir;
    const QString path = dir.file("key.pem");
    QString output;
    ASSERT_EQ(kavora::test::runOpenssl({"genrsa", "-traditional", "-out", path, "1024"}, &output),
              0)
        << output.toStdString();
    const QByteArray expected = kavora::test::readAll(path);
    const std::string file = path.toStdString();

    struct Case {
        mode_t mode;
        int result;
    };
    const Case cases[] = {
        {0600, int(expected.size())}, {0400, int(expected.size())}, {0640, RSAKEY_FILE_EXPOSED},
        {0604, RSAKEY_FILE_EXPOSED},  {0620, RSAKEY_FILE_EXPOSED},  {0602, RSAKEY_FILE_EXPOSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        char* text = nullptr;
        EXPECT_EQ(rsakey_read_pem_file(file.c_str(), &text), c.result);
        if (c.result < 0) {
            EXPECT_EQ(text, nullptr);
            continue;
        }
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(QByteArray(text), expected);
        rsakey* key = rsakey_new_from_pem(text);
        EXPECT_NE(key, nullptr);
        EXPECT_EQ(key ? key->keylen : 0, 128);
        rsakey_free(key);
        rsakey_free_pem_text(text);
    }

    char* text = nullptr;
    EXPECT_EQ(rsakey_read_pem_file(dir.file("missing.pem").toStdString().c_str(), &text),
              RSAKEY_FILE_CANNOT_OPEN);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_EQ(chmod(dir.file("folder").toStdString().c_str(), 0700), 0);
    EXPECT_EQ(rsakey_read_pem_file(dir.file("folder").toStdString().c_str(), &text),
              RSAKEY_FILE_NOT_REGULAR);
    EXPECT_EQ(text, nullptr);
}

}  // namespace
