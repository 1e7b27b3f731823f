// File sharing from a session screen against the fake receiver: a shared file announced on the
// command port and fetched by curl and wget as the receiver would, and a file the receiver offers
// saved through the answer window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QJsonObject>

#include "core/KavoraGlobal.h"
#include "core/NetworkPorts.h"
#include "fakereceiver/FakeHttpFiles.h"
#include "fileshare/ReceiveFileWindowController.h"
#include "fileshare/SharedFileServer.h"
#include "rig/SessionScreenRig.h"
#include "session/ConnectedSession.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// Finds the picker among the application's top-level windows, since the session gives no pointer
// to it. Hidden dialogs are skipped, and null means that none is showing yet, which lets callers
// poll.
QFileDialog* openPicker() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

class FileSharingEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the rig starts, so that the file server can take any free port. The test
        // later reads the real one from SharedFileServer.
        NetworkPorts::current().fileServer = 0;
        rig_.realFileSharing = true;
        rig_.choose(test::SessionScreenRig::kMasterControl);
        rig_.start();
        // The first message on the control port shows that the session is talking to the receiver.
        // Without this wait a test could act before the connection is up.
        ASSERT_TRUE(test::waitUntil(
            [&] { return rig_.receiver.control.recording().messages().size() > 0; }));
    }
    ConnectedSession& session() { return rig_.screen->session(); }
    // Joins all recorded commands into one text, so a test can look for a command without knowing
    // its position.
    QString commandText() const {
        QString all;
        for (const QByteArray& m : rig_.receiver.command.recording().messages())
            all += QString::fromUtf8(m);
        return all;
    }

    test::SessionScreenRig rig_;
    test::TempDir dir_;
};

}  // namespace

TEST_F(FileSharingEndToEndTest, ASharedFileIsAnnouncedAndFetchedByTheReceiver) {
    // The space in the name is deliberate: it must travel as %20 in the announced path and lead
    // back to this file when the path is requested.
    const QString local = dir_.file(QStringLiteral("Quarter Report.pdf"));
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray content(100000, 'q');
    file.write(content);
    file.close();

    ASSERT_TRUE(SharedFileServer::server().isRunning());
    session().fileSharing().shareFileItemsPack();
    QFileDialog* picker = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (picker = openPicker()) != nullptr; }));
    EXPECT_TRUE(session().fileSharing().isFilePickerVisible());
    session().fileSharing().shareFileItemsPack();  // a second press while it shows: nothing
    picker->selectFile(local);
    // QFileDialog declares accept() protected while QDialog has it public. The call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog*>(picker)->accept();

    // Read without waiting, so the path has to be set by the time accept() returns.
    const QString path = KavoraGlobal::getSharedFilePath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Quarter%20Report.pdf"))) << path.toStdString();
    ASSERT_TRUE(test::waitUntil([&] {
        return commandText().contains(
            QStringLiteral("Openfile\r\nOpen %1 application/pdf\r\n\r\n").arg(path));
    }));
    EXPECT_TRUE(commandText().contains(QStringLiteral("auth")));

    // The path goes in last because it contains %20, which a later arg() call could take for a
    // place marker.
    const QString url =
        QStringLiteral("http://127.0.0.1:%1%2").arg(SharedFileServer::server().port()).arg(path);
    const QString fetched = dir_.file(QStringLiteral("fetched.pdf"));
    QString out;
    // With -f curl fails on an HTTP error status instead of saving the error page as the file.
    ASSERT_EQ(test::runProgram(QStringLiteral("curl"),
                               {QStringLiteral("-sf"), QStringLiteral("-o"), fetched, url}, &out),
              0);
    EXPECT_EQ(test::runProgram(QStringLiteral("cmp"), {fetched, local}, &out), 0);
    // Both ends of a byte range are included, so 10-19 must give exactly ten bytes.
    ASSERT_EQ(
        test::runProgram(
            QStringLiteral("curl"),
            {QStringLiteral("-sf"), QStringLiteral("-r"), QStringLiteral("10-19"), url}, &out),
        0);
    EXPECT_EQ(out, QStringLiteral("qqqqqqqqqq"));
    // Cuts the copy to 31337 bytes so that wget -c has to resume and fetch the remaining 68663.
    // The comparison then shows that the joined halves equal the original.
    QFile partial(fetched);
    ASSERT_TRUE(partial.resize(31337));
    ASSERT_EQ(
        test::runProgram(
            QStringLiteral("wget"),
            {QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("-O"), fetched, url}, &out),
        0);
    EXPECT_EQ(test::runProgram(QStringLiteral("cmp"), {fetched, local}, &out), 0);
}

TEST_F(FileSharingEndToEndTest, AnOfferedFileIsSavedAndTheReceiverTold) {
    fake::FakeHttpFiles offered;
    const QByteArray content(50000, 'o');
    offered.serve("/files/clip.mp4", content);
    ASSERT_TRUE(offered.listen(QStringLiteral("127.0.0.1"), 0));
    const QString saved = dir_.file(QStringLiteral("clip.mp4"));
    ReceiveFileWindowController* window = ReceiveFileWindowController::sharedReceiveFileWindow();
    // Replaces the save dialog with a function that returns the target path at once, so nothing
    // waits for a user.
    window->setSavePanel([&](const QString&) { return saved; });

    rig_.receiver.control.sendMessage(
        QJsonObject{{QStringLiteral("requestShareFile"),
                     QStringLiteral("http://127.0.0.1:%1/files/clip.mp4").arg(offered.port())},
                    {QStringLiteral("name"), QStringLiteral("clip.mp4")},
                    {QStringLiteral("mime"), QStringLiteral("video/mp4")}});
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
    EXPECT_EQ(window->fileName(), QStringLiteral("clip.mp4"));
    window->saveBtnClickAction();

    // Gives the value from the latest message with this key, or -1 when there is none or it is not
    // a number. The wait below can therefore poll for anything other than -1.
    auto reported = [&](const char* key) {
        const QList<QJsonObject> got = rig_.receiver.control.receivedWithKey(QLatin1String(key));
        return got.isEmpty() ? -1 : got.last().value(QLatin1String(key)).toInt(-1);
    };
    // The status is awaited first, with a longer limit because the download comes before it. Both
    // reports must be 1, and the saved bytes are compared as well, so a success report alone is
    // not enough.
    ASSERT_TRUE(test::waitUntil([&] { return reported("shareFileStatus") != -1; }, 10000));
    EXPECT_EQ(reported("replyShareFile"), 1);
    EXPECT_EQ(reported("shareFileStatus"), 1);
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
}
