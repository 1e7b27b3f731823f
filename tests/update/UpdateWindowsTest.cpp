/*
 * Drives the update dialog and the About window through their accessors and checks what they show,
 * store and post. The dialog tests build a window of their own, while the About test works on the
 * process-wide window and swaps its controller factory and terminate hook for recording ones.
 * Outcomes of a check reach the About window as notifications that the test posts itself, so no
 * update service takes part. What a click sends out is read from an UpdateJournal, which must
 * exist before the click.
 */
#include <gtest/gtest.h>

#include "UpdateTestRig.h"
#include "core/LocalizedText.h"
#include "core/UserDefaultsKeys.h"
#include "update/AboutWindow.h"
#include "update/UpdateDetailDialogWindow.h"
#include "update/UpdatingTipsWindowController.h"
#include "widgets/CircularProgressIndicator.h"
#include "widgets/FlatButton.h"
#include "widgets/OtherTipWindowController.h"
#include "widgets/PlainTextLabel.h"

namespace kavora {
namespace {

void click(FlatButton* button) {
    button->click();
}

TEST(UpdateDetailDialog, StaysAwayForThreeDaysAfterADismissal) {
    struct Case {
        const char* what;
        double secondsSince;
        bool away;
    };
    // The limit is 3 x 86400 = 259200 seconds and is itself outside the span: 259199 still holds
    // the dialog back, 259200 no longer does.
    const Case cases[] = {
        {"just dismissed", 0, true},
        {"one second short of three days", 259199, true},
        {"three days", 259200, false},
        {"dismissed in the future: the clock was set back", -1, false},
    };
    // A fixed time keeps the cases independent of the real clock. The dismissal time is counted
    // back from it, so secondsSince -1 gives 1767225601, one second after now.
    const double now = 1767225600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(updateDialogStaysAway(now, now - c.secondsSince), c.away);
    }
}

TEST(UpdateDetailDialog, EachButtonDoesWhatItsFlowNeeds) {
    struct Case {
        int fromType;
        bool updates;  // the update button, else cancel
        QStringList posted;
        bool storesTheTime;
    };
    // The journal is compared as a whole list, so the start notification must come first,
    // stopMirrorToHost second, and a cancel must post none of the watched names.
    const Case cases[] = {
        {0, true, {"app_KavoraStartUpdate", "stopMirrorToHost"}, false},
        {1, true, {"KavoraStartUpdate", "stopMirrorToHost"}, false},
        {0, false, {}, true},
        {1, false, {}, false},  // the About flow's dialog is not held back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "fromType " << c.fromType << (c.updates ? " update" : " cancel"));
        // The third case stores a time. Without this removal the fourth would still find it and
        // fail.
        UserDefaults::standard().removeObjectForKey(kReqUpdateTimeRemain);
        // The injected clock ends in .5 to show that the stored time keeps its fraction of a
        // second.
        UpdateDetailDialogWindow dialog([] { return 1767225600.5; });
        // Listening starts before showWindow, so a watched notification posted by merely showing
        // the dialog would spoil the comparison too.
        test::UpdateJournal journal;
        dialog.showWindow(c.fromType);
        dialog.setUpdateDetails("<b>Faster</b> casting");
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.updateDetails()->text(), "<b>Faster</b> casting");  // shown as it came
        click(c.updates ? dialog.updateBtn() : dialog.cancelBtn());
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(journal.entries, c.posted);
        EXPECT_EQ(UserDefaults::standard().hasStoredValue(kReqUpdateTimeRemain), c.storesTheTime);
        if (c.storesTheTime) {
            EXPECT_DOUBLE_EQ(UserDefaults::standard().doubleForKey(kReqUpdateTimeRemain),
                             1767225600.5);
        }
    }
}

TEST(UpdateDetailDialog, ShowsItsTextsByKey) {
    UpdateDetailDialogWindow dialog;
    EXPECT_EQ(dialog.windowTitle(), "Kavora");
    EXPECT_EQ(dialog.updateBtn()->title(), localizedString("Update_Now"));
    EXPECT_EQ(dialog.cancelBtn()->title(), localizedString("Update_Cancel"));
    EXPECT_EQ(dialog.updateTitle()->text(), localizedString("Update_Available"));
    EXPECT_EQ(dialog.updateDTitle()->text(), localizedString("Update_Detail"));
}

TEST(AboutWindow, SmallLightFootTypeForSpanishAndBrazilianPortuguese) {
    // The region decides for Portuguese, where pt-BR and pt-PT differ, while Spanish counts with
    // or without one.
    const std::pair<const char*, bool> cases[] = {
        {"es-MX", true},  {"es", true},     {"pt-BR", true},
        {"pt-PT", false}, {"en-US", false}, {"de-DE", false},
    };
    for (const auto& [language, small] : cases) {
        SCOPED_TRACE(language);
        EXPECT_EQ(AboutWindow::footUsesSmallLightType(language), small);
    }
}

// Records what the About window asks of its update controller.
class RecordingController final : public UpdateController {
public:
    explicit RecordingController(std::shared_ptr<QStringList> calls) : calls_(std::move(calls)) {}
    // A call with fromType 1 is logged as "check 1". Nothing else happens, so the waiting tip
    // stays until the test posts an outcome.
    void getSoftwareUpdate(int fromType) override {
        *calls_ << QStringLiteral("check %1").arg(fromType);
    }
    void UpdateSoftware() override { *calls_ << "UpdateSoftware"; }

private:
    std::shared_ptr<QStringList> calls_;  // the window keeps its controller past the test
};

// The About window is one per process and stays registered once opened: one test drives it
// through every outcome of its check.
TEST(AboutWindow, AnswersEveryOutcomeOfItsCheck) {
    const auto calls = std::make_shared<QStringList>();
    int made = 0;
    int terminated = 0;
    AboutWindow* about = AboutWindow::shared();
    // Both hooks capture this test's locals by reference, so they are replaced at the end, before
    // those locals go away. The controller holds its own share of calls.
    about->makeUpdateController = [&] {
        ++made;
        return std::make_unique<RecordingController>(calls);
    };
    about->terminate = [&] { ++terminated; };
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(kNoNeedUpdate);  // not opened yet: not listening
    EXPECT_FALSE(OtherTipWindowController::sharedOtherTipWindow()->isVisible());

    AboutWindowController::sharedInteractionTipWindow().showWindow();
    ASSERT_TRUE(about->isVisible());
    EXPECT_EQ(about->about_appName()->text(), "Kavora");
    EXPECT_EQ(about->about_appVersion()->text(), "v1.0.0");
    EXPECT_EQ(about->about_versionUpdateButton()->title(),
              localizedString("About_VersionUpdateButton"));
    EXPECT_EQ(about->about_versionUpdateButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(about->about_copyRightOne()->text(), localizedString("About_CopyRightOne"));

    UpdatingTipsWindowController* waiting =
        UpdatingTipsWindowController::sharedUpdatingTipsWindow();
    OtherTipWindowController* tip = OtherTipWindowController::sharedOtherTipWindow();
    // Each outcome below starts from this state: the check is running and the waiting tip is
    // animated.
    const auto press = [&] {
        click(about->about_versionUpdateButton());
        EXPECT_TRUE(waiting->isVisible());
        EXPECT_TRUE(waiting->updatingTips_tipsCircularIndicator()->isAnimating());
    };

    press();
    center.post(kNoNeedUpdate);
    EXPECT_FALSE(waiting->isVisible());
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->otherTipWindow_textLabel()->text(), localizedString("Master_Update"));
    EXPECT_EQ(tip->otherTipWindow_button()->identifier(), "about_update_noNeed");
    click(tip->otherTipWindow_button());
    EXPECT_FALSE(tip->isVisible());

    press();
    center.post(kUpdateRequestFail);
    EXPECT_FALSE(waiting->isVisible());
    EXPECT_EQ(tip->otherTipWindow_textLabel()->text(), localizedString("Update_ConnectFail"));
    EXPECT_EQ(tip->otherTipWindow_button()->identifier(), "about_update_requestFail");

    press();  // an update that starts at once posts no outcome of its own: the end closes the tip
    // The object names the flow whose check ended. 0 is not the About window's, so its tip stays;
    // 1 is, and closes it.
    center.post(kUpdateCheckEnded, 0);
    EXPECT_TRUE(waiting->isVisible());
    center.post(kUpdateCheckEnded, 1);
    EXPECT_FALSE(waiting->isVisible());

    press();
    center.post(kPopUpdateDialog, QStringLiteral("Faster casting"));
    EXPECT_FALSE(waiting->isVisible());
    auto* dialog = dynamic_cast<UpdateDetailDialogWindow*>(about->updateDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->fromType(), 1);
    EXPECT_EQ(dialog->updateDetails()->text(), "Faster casting");
    // Made only now, so the kPopUpdateDialog posted above is not in it and the first entry comes
    // from the click.
    test::UpdateJournal journal;
    click(dialog->updateBtn());  // "KavoraStartUpdate", which the About window itself answers
    // value(0) gives an empty string for an empty list, so a missing notification fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(journal.entries.value(0), "KavoraStartUpdate");
    // Four presses so far give four checks, and the dialog's update button adds the final entry.
    EXPECT_EQ(*calls, (QStringList{"check 1", "check 1", "check 1", "check 1", "UpdateSoftware"}));
    EXPECT_EQ(made, 1);  // one controller for every check and the update

    press();  // closing the About window closes the waiting tip and the tip window
    // Puts the tip window up beside the waiting tip, so that close() has both to take down.
    about->creatOtherTipWindow("x", "OK", "id");
    about->close();
    EXPECT_FALSE(waiting->isVisible());
    EXPECT_FALSE(tip->isVisible());

    // Posted after close(): the window still listens while it is hidden.
    center.post(kTerminateSelfForUpdate);
    EXPECT_EQ(terminated, 1);
    about->terminate = [] {};  // the window outlives this test's counters
    about->makeUpdateController = nullptr;
}

}  // namespace
}  // namespace kavora
