// Answering a file the receiver offers: the window's three answers, its timer, and the download
// that Save starts.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>

#include "core/Timings.h"
#include "fakereceiver/FakeHttpFiles.h"
#include "fileshare/ReceiveFileWindowController.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// Plays the operator behind the shared receive-file window and checks what the window reports to
// it. Tests make an offer with offer(), press a button or let the time run out, and read the
// answers: 0 for declined, 1 for saving, 2 for no answer in time. After a save, the download's
// outcome arrives separately as a status, 1 for success and 0 for failure. A fake HTTP server
// supplies the files, and a function stands in for the save panel.
class Recorder : public ReceiveFileWinOperator {
public:
    void buttonClickEvent(int answer) override { answers.push_back(answer); }
    void downloadStatChanged(int status) override { statuses.push_back(status); }
    std::vector<int> answers, statuses;
};

// The window is one shared object that outlives a test, while the recorder and the folders belong
// to the fixture. SetUp therefore points the window at this test's objects again.
class ReceiveFileWindowControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Short enough to wait for, yet longer than the 200 that the second test lets pass after
        // an offer. It is set before any window is shown.
        Timings::current().receiveFileAnswer = 300;
        window_ = ReceiveFileWindowController::sharedReceiveFileWindow();
        window_->setDelegate(&recorder_);
        window_->setCacheFolder(cache_.path());
        // Takes the place of the dialog: it notes the name proposed and returns chosen_ at once.
        // An empty chosen_ means that the user cancelled the panel.
        window_->setSavePanel([this](const QString& proposed) {
            proposed_ = proposed;
            return chosen_;
        });
        ASSERT_TRUE(server_.listen(QStringLiteral("127.0.0.1"), 0));
        server_.serve("/a.pdf", QByteArray(5000, 'a'));
        server_.serve("/b.pdf", QByteArray(7000, 'b'));
    }
    // The delegate is cleared because recorder_ is destroyed with the fixture while the window
    // stays.
    void TearDown() override {
        window_->close();
        window_->setDelegate(nullptr);
        Timings::reset();
    }
    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.port()).arg(QLatin1String(path));
    }
    // The sender's name carries markup on purpose, so a test can see whether the label shows it as
    // text or interprets it.
    void offer(const QString& name, const QString& address) {
        window_->showWindow();
        window_->updateUI(QStringLiteral("Room <b>1</b>"), name, address);
    }

    ReceiveFileWindowController* window_ = nullptr;
    Recorder recorder_;
    test::TempDir dir_, cache_;
    fake::FakeHttpFiles server_;
    QString proposed_, chosen_;
};

}  // namespace

TEST_F(ReceiveFileWindowControllerTest, UnansweredCancelledAndSaveCancelled) {
    offer(QStringLiteral("a.pdf"), url("/a.pdf"));
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(
        window_->receiveTipsLabel()->text().contains(QStringLiteral("Room &lt;b&gt;1&lt;/b&gt;")));
    ASSERT_TRUE(test::waitUntil([&] { return !recorder_.answers.empty(); }));
    // Nobody pressed a button, so the timer answers with 2 and also hides the window.
    EXPECT_EQ(recorder_.answers, std::vector<int>{2});
    EXPECT_FALSE(window_->isVisible());

    offer(QStringLiteral("a.pdf"), url("/a.pdf"));
    window_->cancelBtnClickAction();
    offer(QStringLiteral("a.pdf"), url("/a.pdf"));
    // Save with a cancelled panel counts as declining: it answers 0, the same as the Cancel
    // button, and not 1.
    chosen_.clear();
    window_->saveBtnClickAction();
    EXPECT_EQ(recorder_.answers, (std::vector<int>{2, 0, 0}));
    EXPECT_FALSE(window_->isTimerRunning());
    test::spin(500);  // neither timer fires after an answer
    EXPECT_EQ(recorder_.answers.size(), 3u);
}

TEST_F(ReceiveFileWindowControllerTest, ASecondOfferRestartsTheTimeAndSaveDownloadsIt) {
    offer(QStringLiteral("a.pdf"), url("/a.pdf"));
    test::spin(200);
    // By the check below 400 have passed since the first offer but only 200 since this one. With a
    // limit of 300, an answer would mean that the first offer's timer was still running.
    offer(QStringLiteral("../../b.pdf"), url("/b.pdf"));
    EXPECT_EQ(window_->receiveFileNameLabel()->text(), QStringLiteral("b.pdf"));
    test::spin(200);  // past the first offer's time
    EXPECT_TRUE(recorder_.answers.empty());

    chosen_ = dir_.file(QStringLiteral("saved.pdf"));
    window_->saveBtnClickAction();
    EXPECT_EQ(proposed_, QStringLiteral("b.pdf"));
    // The answer is there as soon as Save returns; the status follows once the download has ended,
    // hence the wait.
    EXPECT_EQ(recorder_.answers, std::vector<int>{1});
    ASSERT_TRUE(test::waitUntil([&] { return !recorder_.statuses.empty(); }));
    EXPECT_EQ(recorder_.statuses, std::vector<int>{1});
    QFile saved(chosen_);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // 7000 times 'b' shows that the second offer's address was used, since the first one's file
    // holds 5000 times 'a'.
    EXPECT_EQ(saved.readAll(), QByteArray(7000, 'b'));
}

TEST_F(ReceiveFileWindowControllerTest, AFailedDownloadReportsZeroAndACancelledOneNothing) {
    // The server has no such path, so the download itself fails after Save was answered.
    offer(QStringLiteral("a.pdf"), url("/missing.pdf"));
    chosen_ = dir_.file(QStringLiteral("x.pdf"));
    window_->saveBtnClickAction();
    ASSERT_TRUE(test::waitUntil([&] { return !recorder_.statuses.empty(); }));
    EXPECT_EQ(recorder_.statuses, std::vector<int>{0});

    offer(QStringLiteral("a.pdf"), url("/a.pdf"));
    window_->saveBtnClickAction();
    ASSERT_NE(window_->downloader(), nullptr);
    window_->downloader()->cancel();
    test::spin(300);
    // The list still holds just the 0 of the failed download: cancelling adds no status.
    EXPECT_EQ(recorder_.statuses, std::vector<int>{0});
}

TEST(ReceiveFileNameTest, OfferedNamesBecomeBaseNames) {
    // Both kinds of slash separate folders, so "C:\temp\x.doc" gives "x.doc". Control characters
    // such as the line break are dropped, and blanks go from the ends but not from the middle.
    // ".." and "dir/" leave no usable name and become "download".
    const std::pair<const char*, const char*> cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "passwd"},
        {"C:\\temp\\x.doc", "x.doc"},
        {"a\nb.txt", "ab.txt"},
        {"..", "download"},
        {"dir/", "download"},
        {"  spaced name.mp4 ", "spaced name.mp4"},
    };
    for (const auto& [offered, name] : cases) {
        EXPECT_EQ(ReceiveFileWindowController::safeBaseName(QString::fromUtf8(offered)),
                  QString::fromUtf8(name))
            << offered;
    }
}
