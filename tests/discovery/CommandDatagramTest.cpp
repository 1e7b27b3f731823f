#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/CommandDatagram.h"
#include "discovery/DevicesManager.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// The datagram as python3's struct module reads it.
QJsonObject readWithPython(const QByteArray& datagram) {
    test::TempDir dir;
    QFile file(dir.file("datagram.bin"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(datagram);
    file.close();
    QString output;
    const int rc = test::runProgram(
        "python3", {test::testsSourceDir() + "/discovery/command_datagram.py", file.fileName()},
        &output);
    EXPECT_EQ(rc, 0) << output.toStdString();
    return QJsonDocument::fromJson(output.toUtf8()).object();
}

}  // namespace

TEST(CommandDatagram, DiscoveryRequestAsAReceiverReadsIt) {
    const QByteArray datagram = DevicesManager::buildSearchDevicesMessage();
    const QJsonObject read = readWithPython(datagram);
    EXPECT_EQ(read["size"].toInt(), 50);
    EXPECT_EQ(read["words"].toArray(), (QJsonArray{0, 0, 0, 13, 0}));
    EXPECT_EQ(read["text"].toString(), "FindPelkoBox:");
    EXPECT_TRUE(read["rest_is_zero"].toBool());
    // Byte by byte: byte 15 holds the length, "FindPelkoBox:" sits at 20..32, all else is zero.
    for (int i = 0; i < datagram.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 15) {
            EXPECT_EQ(datagram[i], '\x0D');
        } else if (i >= 20 && i <= 32) {
            EXPECT_EQ(datagram[i], "FindPelkoBox:"[i - 20]);
        } else {
            EXPECT_EQ(datagram[i], '\0');
        }
    }
}

TEST(CommandDatagram, OtherKindsAndLongTexts) {
    // The older snapshot preview's request: kind 26, "getScreenCap".
    const QJsonObject snapshot = readWithPython(CommandDatagram::build(26, "getScreenCap"));
    EXPECT_EQ(snapshot["words"].toArray(), (QJsonArray{26, 0, 0, 12, 0}));
    EXPECT_EQ(snapshot["text"].toString(), "getScreenCap");
    EXPECT_TRUE(snapshot["rest_is_zero"].toBool());

    // A text past the 30 bytes is cut, and its length word agrees: the size never changes.
    const QByteArray tooLong(40, 'x');
    const QByteArray datagram = CommandDatagram::build(1, tooLong);
    ASSERT_EQ(datagram.size(), 50);
    const QJsonObject cut = readWithPython(datagram);
    EXPECT_EQ(cut["words"].toArray(), (QJsonArray{1, 0, 0, 30, 0}));
    EXPECT_EQ(cut["text"].toString(), QString(30, 'x'));
}
