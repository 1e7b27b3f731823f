// The casting screen's stand-in: its buttons reach the cast operator, and it opens the on-screen
// keyboard only while it is shown.
#include <gtest/gtest.h>

#include "core/KavoraGlobal.h"
#include "mirroring/RemoteController.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsOpener.h"
#include "session/CastOperator.h"
#include "session/CastingPlaceholderView.h"
#include "widgets/FlatButton.h"
#include "widgets/PermissionUtils.h"
#include "widgets/PlainTextLabel.h"

using namespace kavora;

namespace {

// Writes down which button reached the operator. Pause also flips the global flag itself, as no
// real cast runs here to do it; the flag has changed by the time the click's handler gets control
// back.
struct RecordingOperator : CastOperator {
    QStringList calls;
    void cast_disConnectOperator() override { calls << "disconnect"; }
    void cast_pauseCastOperator() override {
        calls << "pause";
        KavoraGlobal::setIsPauseCast(!KavoraGlobal::getIsPauseCast());
    }
    void cast_stopCastOperator() override { calls << "stop"; }
    void cast_fullScreenOperator() override { calls << "fullScreen"; }
    void cast_filrEdoreOperator() override { calls << "file"; }
    void cast_byomBtnClickOperator() override { calls << "camera"; }
};

// The count lives with the test, since ownership of the opener passes to PermissionUtils. The
// pointer must stay valid for as long as the opener is installed.
struct CountingOpener : SettingsOpener {
    int* keyboards;
    explicit CountingOpener(int* k) : keyboards(k) {}
    bool canOpen(SettingsPane) const override { return true; }
    bool open(SettingsPane pane) override {
        // Other panes report success too but are not counted.
        if (pane == SettingsPane::KeyboardViewer) ++*keyboards;
        return true;
    }
};

}  // namespace

TEST(CastingPlaceholderView, ButtonsAndTheKeyboardRequest) {
    KavoraGlobal::resetForTesting();
    auto device = std::make_shared<Device>();
    device->setMDevicename("Room <b>4</b>");
    KavoraGlobal::setChoseDevice(device);
    int keyboards = 0;
    PermissionUtils::setSettingsOpener(std::make_unique<CountingOpener>(&keyboards));

    RecordingOperator op;
    CastingPlaceholderView view(op);
    EXPECT_TRUE(view.titleLabel()->text().contains("Room <b>4</b>"));  // plain text
    const QString pauseTitle = view.pauseButton()->title();
    view.pauseButton()->click();
    EXPECT_NE(view.pauseButton()->title(), pauseTitle);  // now it offers to resume
    view.stopButton()->click();
    view.disconnectButton()->click();
    EXPECT_EQ(op.calls, (QStringList{"pause", "stop", "disconnect"}));

    // The same notification is posted while hidden, shown and hidden again, so the count runs 0,
    // 1, 1. A view that ignored its visibility would reach 3.
    NotificationCenter::defaultCenter().post(kToggleKeyboardViewer);
    EXPECT_EQ(keyboards, 0);  // not shown
    view.show();
    NotificationCenter::defaultCenter().post(kToggleKeyboardViewer);
    EXPECT_EQ(keyboards, 1);
    view.hide();
    NotificationCenter::defaultCenter().post(kToggleKeyboardViewer);
    EXPECT_EQ(keyboards, 1);
    // Removes the opener before keyboards leaves scope, because the opener points at that local.
    PermissionUtils::setSettingsOpener(nullptr);
    KavoraGlobal::resetForTesting();
}
