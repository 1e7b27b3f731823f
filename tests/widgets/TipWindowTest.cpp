/*
 * Drives the shared warning window by mouse and keyboard and checks its texts, its layout, the
 * notification that its identifier selects, and how a modal run on it ends. There is one window
 * for all the tests, so each fills it again through creatWarnWindow before looking at it, and what
 * an earlier test left is overwritten. Pressing the button or releasing Return closes the window
 * and posts at most one of the watched names. The last two tests go through the modal session,
 * first the one in place and then a recording one that is put in for the test.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "WidgetTestUtil.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"
#include "widgets/FlatButton.h"
#include "widgets/MasterControlWarnWindowController.h"
#include "widgets/ModalSession.h"
#include "widgets/OtherTipWindowController.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetNotifications.h"

using namespace kavora;

namespace {

// The names are watched together so that a total of 1 also rules out a second post under another
// of them.
const std::vector<QString> kWithdrawalNames = {kIniativeCancelRequestCast,
                                               kIniativeCancelRequestIfp, kIniativeCancelFullScreen,
                                               kIniativeCancelRequestFilrEdore};

struct IdentifierCase {
    const char* identifier;
    const char* posted;  // null: nothing
};
// The first four identifiers each post their own name. The rest, the empty one included, close the
// window without a post.
const IdentifierCase kIdentifiers[] = {
    {"cast_initiativeRequest", kIniativeCancelRequestCast},
    {"ifp_initiativeRequest", kIniativeCancelRequestIfp},
    {"cast_initiativeFullScreen", kIniativeCancelFullScreen},
    {"filrEdore_initiativeRequest", kIniativeCancelRequestFilrEdore},
    {"cast_timeout", nullptr},
    {"cast_forbidTv", nullptr},
    {"", nullptr},
    {"Cast_InitiativeRequest", nullptr},  // exact equality only
};

enum class Trigger { kButton, kReturn };

// Both ways must lead to the same result. The button is clicked through the native window at its
// mapped centre, which exercises hit-testing, while the key goes straight to the widget.
void trigger(MasterControlWarnWindowController* tip, Trigger how) {
    if (how == Trigger::kButton) {
        FlatButton* button = tip->masterConWarn_button();
        QTest::mouseMove(tip->windowHandle(), button->mapTo(tip, button->rect().center()));
        QTest::mouseClick(tip->windowHandle(), Qt::LeftButton, {},
                          button->mapTo(tip, button->rect().center()));
    } else {
        // Only the release is sent, with no press before it, so the window has to act on key
        // release.
        QTest::keyRelease(tip, Qt::Key_Return);
    }
}

}  // namespace

// Two triggers times eight identifiers make sixteen runs on the same window, each refilled and
// shown again after the previous run closed it.
TEST(MasterControlWarnWindow, IdentifierTableByButtonAndByReturn) {
    MasterControlWarnWindowController* tip =
        MasterControlWarnWindowController::sharedInteractionTipWindow();
    for (Trigger how : {Trigger::kButton, Trigger::kReturn}) {
        for (const auto& c : kIdentifiers) {
            SCOPED_TRACE(testing::Message()
                         << c.identifier << (how == Trigger::kButton ? " button" : " Return"));
            test::PostCounter posts(kWithdrawalNames);
            tip->creatWarnWindow("Waiting for the moderator", "Cancel", c.identifier);
            // The click travels through the native window, which must be on screen before it can
            // receive one.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(tip));
            trigger(tip, how);
            EXPECT_FALSE(tip->isVisible());
            EXPECT_EQ(posts.total(), c.posted ? 1 : 0);
            if (c.posted) {
                EXPECT_EQ(posts.count(c.posted), 1);
            }
            EXPECT_EQ(tip->masterConWarn_button()->identifier(), c.identifier)
                << "the identifier stays until the next caller sets another";
        }
    }
}

// Qt reports the keypad key as Key_Enter and the main one as Key_Return. Only the latter confirms,
// so the window must survive the first two releases and close on the third.
TEST(MasterControlWarnWindow, KeypadEnterAndOtherKeysOnlyLogTheirCode) {
    MasterControlWarnWindowController* tip =
        MasterControlWarnWindowController::sharedInteractionTipWindow();
    // Set up before any key is sent, so the lines logged for the keys fall within the capture.
    test::LogCapture log;
    test::PostCounter posts(kWithdrawalNames);
    tip->creatWarnWindow("Waiting", "Cancel", "ifp_initiativeRequest");
    QTest::keyRelease(tip, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyRelease(tip, Qt::Key_Space);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(posts.total(), 0);
    QTest::keyRelease(tip, Qt::Key_Return);
    EXPECT_EQ(posts.count(kIniativeCancelRequestIfp), 1);
    EXPECT_FALSE(tip->isVisible());
    EXPECT_TRUE(log.lines().contains("MasterControlWarnWindowController enterKey:76"));
    EXPECT_TRUE(log.lines().contains("MasterControlWarnWindowController enterKey:36"));
}

// Nothing is queued: after the second call, the first caller's text, button title and identifier
// are gone, so a press now withdraws the second caller's request.
TEST(MasterControlWarnWindow, TwoCallersShareOneWindowAndTheSecondOverwrites) {
    MasterControlWarnWindowController* first =
        MasterControlWarnWindowController::sharedInteractionTipWindow();
    first->creatWarnWindow("The receiver refused the cast.", "OK", "cast_rejected");
    MasterControlWarnWindowController* second =
        MasterControlWarnWindowController::sharedInteractionTipWindow();
    second->creatWarnWindow("Waiting for the moderator to accept the preview.", "Cancel",
                            "ifp_initiativeRequest");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->masterConWarn_multiText()->text(),
              "Waiting for the moderator to accept the preview.");
    EXPECT_EQ(first->masterConWarn_button()->title(), "Cancel");
    EXPECT_EQ(first->masterConWarn_button()->identifier(), "ifp_initiativeRequest");
    EXPECT_TRUE(first->isFloating());
    EXPECT_TRUE(first->isVisible());
    first->close();
    EXPECT_EQ(first->masterConWarn_multiText()->text(),
              "Waiting for the moderator to accept the preview.")
        << "closing keeps the texts";
}

TEST(MasterControlWarnWindow, ReceiverTextIsShownAsPlainText) {
    MasterControlWarnWindowController* tip =
        MasterControlWarnWindowController::sharedInteractionTipWindow();
    // Read as markup this would shrink to a few visible characters. Kept as plain text it is long
    // enough to need more lines at width 100 than at 1000, which the height comparison detects.
    const QString name = "<b>Room</b> <a href='x'>1</a>";
    tip->creatWarnWindow(name, "OK", "cast_forbid");
    EXPECT_EQ(tip->masterConWarn_multiText()->text(), name);
    EXPECT_GT(tip->masterConWarn_multiText()->heightForWidth(100),
              tip->masterConWarn_multiText()->heightForWidth(1000))
        << "the markup characters are text that wraps";
    tip->close();
}

TEST(MasterControlWarnWindow, ALongAddressWrapsInsideTheWindowWidth) {
    MasterControlWarnWindowController* tip =
        MasterControlWarnWindowController::sharedInteractionTipWindow();
    // 120 digits without a space offer no word boundary, so the label has to break inside the run
    // of digits. More than two line heights shows that it did.
    tip->creatWarnWindow(QString(120, QChar('7')), "OK", "cast_forbid");
    PlainTextLabel* text = tip->masterConWarn_multiText();
    EXPECT_GT(text->height(), 2 * text->fontMetrics().height());
    EXPECT_LE(text->geometry().right(), tip->width());
    tip->close();
}

// The timers are set before runModal because that call blocks until the tip closes. At about 50 ms
// the other window closes; some 100 ms later the tip's run is sampled and then confirmed.
TEST(ModalRun, EndsOnlyWhenItsOwnWindowCloses) {
    MasterControlWarnWindowController* tip =
        MasterControlWarnWindowController::sharedInteractionTipWindow();
    OtherTipWindowController* other = OtherTipWindowController::sharedOtherTipWindow();
    other->creatOtherTipWindow("Kavora is up to date.", "OK", "about_update_noNeed");
    tip->creatWarnWindow("This receiver does not accept casts.", "OK", "cast_forbidTv");

    // Starts as false so that the test also fails if the inner timer never gets to sample the run.
    bool runningAfterOtherClosed = false;
    bool gaveUp = false;
    QTimer::singleShot(50, [&] {
        other->close();  // another window closing must not end the tip's run
        QTimer::singleShot(100, [&] {
            // Sampled before the confirmation, as that closes the tip and ends the run.
            runningAfterOtherClosed = modalSession().isRunningModal(tip);
            tip->enterConfirmButtonClickAction();
        });
    });
    QTimer::singleShot(30000, [&] {
        gaveUp = true;
        tip->close();
    });
    tip->runModal();
    EXPECT_FALSE(gaveUp);
    EXPECT_TRUE(runningAfterOtherClosed);
    EXPECT_FALSE(modalSession().isRunningModal(tip));
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(tip->windowModality(), Qt::NonModal) << "the next show is not modal by accident";
}

TEST(ModalRun, TestsCanReplaceTheSession) {
    // Notes the calls and starts no event loop, so runModal comes straight back and the test can
    // go on to close the window itself.
    struct Recording : ModalSession {
        std::vector<QWidget*> runs;
        std::vector<QWidget*> stops;
        void runModalForWindow(QWidget* w) override { runs.push_back(w); }
        void stopModal(QWidget* w) override { stops.push_back(w); }
        bool isRunningModal(const QWidget* w) const override {
            // The window must be reported as running until the first stop, so that closing it sees
            // a run to end.
            return !runs.empty() && runs.back() == w && stops.empty();
        }
    } recording;
    setModalSession(&recording);
    MasterControlWarnWindowController* tip =
        MasterControlWarnWindowController::sharedInteractionTipWindow();
    tip->creatWarnWindow("Refused", "OK", "cast_forbidTvB2C");
    tip->runModal();
    ASSERT_EQ(recording.runs.size(), 1u);
    tip->close();
    // Exactly one stop, and for this window.
    EXPECT_EQ(recording.stops, std::vector<QWidget*>{tip});
    // The session object is a local of this test, so it is taken out before it goes out of scope.
    setModalSession(nullptr);
}
