// Draws the screens into PNG files under the build tree (gallery/), so that a person can look at
// what users see: the searching screen, the list of receivers, the history, the gear menu and
// the session screen and the casting screen.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalDatabase.h"
#include "discovery/DeviceTableView.h"
#include "discovery/HistoryDeviceViewController.h"
#include "discovery/SearchDeviceViewController.h"
#include "discovery/ShowDeviceViewController.h"
#include "rig/DeviceScreensRig.h"
#include "rig/SessionScreenRig.h"
#include "session/CastOperator.h"
#include "session/CastViewController.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// Puts the screens into chosen states with test rigs and writes a picture of each as a PNG. Both
// forms of save() end here: a widget is grabbed first, while a ready pixmap is written directly.
// The checks cover reaching a state and writing the file, not how the picture looks. The folder is
// made on demand, and a later run replaces pictures of the same name.
void save(const QPixmap& picture, const QString& name) {
    QDir().mkpath(QStringLiteral(KAVORA_GALLERY_DIR));
    const QString path = QStringLiteral(KAVORA_GALLERY_DIR "/") + name + QStringLiteral(".png");
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
}

// Pending events are handled first, so that layout changes and updates just asked for are in the
// picture.
void save(QWidget* widget, const QString& name) {
    QCoreApplication::processEvents();
    save(widget->grab(), name);
}

// Seconds since the epoch with a fraction, the unit of the history's times: an entry three hours
// old is now() - 10800.
double now() {
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

}  // namespace

TEST(ScreenGallery, SearchingScreenWithAndWithoutANetwork) {
    test::DeviceScreensRig rig;
    rig.makeScreens();
    save(rig.screens->search(), "screen-searching");
    rig.setNoNetwork();
    // The list is told of the change directly, after the rig has taken the network away. In the
    // other order it would look while the network was still there.
    rig.screens->list()->networkDidChange();
    save(rig.screens->search(), "screen-searching-no-network");
}

TEST(ScreenGallery, ListWithTwoReceiversHistoryAndGearMenu) {
    test::DeviceScreensRig rig;
    rig.addReceiver("Meeting Room");
    rig.addReceiver("Lobby Display");
    // Three entries, 3 hours, 2 days and 40 days old, stored before the screens are made. The
    // first bears the name of a receiver that is also present.
    KavoraGlobal::db_insertOrUpdate({{"127.0.0.2", "Meeting Room", now() - 3 * 3600}});
    KavoraGlobal::db_insertOrUpdate({{"10.0.0.31", "Board Room", now() - 2 * 86400}});
    KavoraGlobal::db_insertOrUpdate({{"10.0.0.32", "Training Panel", now() - 40 * 86400}});
    rig.makeScreens();
    ShowDeviceViewController* list = rig.screens->list();
    // Receivers are found over time, so the picture waits until the window has switched to the
    // list and both are in it. Either condition alone could catch a half-filled screen.
    ASSERT_TRUE(test::waitUntil([&] {
        return rig.window.currentWidget() == list &&
               list->deviceList().deviceListArray().size() == 2;
    }));
    save(list, "screen-device-list");

    list->popUpSettingsMenu();
    QMenu* menu = list->settingsMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }));
    // The menu is a window of its own and is not part of the list's grab, so the two pictures are
    // put together by hand.
    QPixmap composite = list->grab();
    {
        // The menu's position is in screen coordinates and is mapped into the list's. The inner
        // block ends the painter before the pixmap is saved, as a pixmap should not be used
        // elsewhere while it is being painted on.
        QPainter painter(&composite);
        painter.drawPixmap(list->mapFromGlobal(menu->pos()), menu->grab());
    }
    save(composite, "screen-gear-menu");
    // Closed before the history button is clicked, because an open popup menu takes the mouse and
    // keyboard input.
    menu->hide();

    list->showDevice_historyListAboveButton()->click();
    HistoryDeviceViewController* history = list->historyDeviceViewController();
    ASSERT_TRUE(history);
    // The history fills after the click; two of the three stored entries are expected in it.
    ASSERT_TRUE(test::waitUntil([&] { return history->deviceListArray().size() == 2; }));
    save(history, "screen-history");
}

TEST(ScreenGallery, SessionScreen) {
    test::SessionScreenRig rig;
    rig.choose(0);
    // A fixed size keeps the picture's dimensions independent of the screen's own size hint. The
    // window is shown before the session starts.
    rig.main.resize(800, 500);
    rig.main.show();
    rig.start();
    save(rig.screen.get(), "screen-session");
}

// The casting screen beside the session screen: running, paused, and in the waiting room.
TEST(ScreenGallery, CastingScreen) {
    test::SessionScreenRig rig;
    rig.choose(test::SessionScreenRig::kMasterControl);
    // Set before the first controller is made, so that the three pictures start from the same
    // global state.
    KavoraGlobal::setIsSupportMasterCon(true);
    KavoraGlobal::setByomState(0);
    // The controllers need an operator to report to, but no session stands behind these pictures,
    // so its actions do nothing. It is declared before the controllers and so outlives them.
    struct NoOperator : CastOperator {
        void cast_disConnectOperator() override {}
        void cast_pauseCastOperator() override {}
        void cast_stopCastOperator() override {}
        void cast_fullScreenOperator() override {}
        void cast_filrEdoreOperator() override {}
        void cast_byomBtnClickOperator() override {}
    } none;
    CastViewController running(&none, {});
    running.setSignalImage(QStringLiteral("ic_signal_green"));
    save(&running, "screen-casting");
    CastViewController paused(&none, {});
    paused.setSignalImage(QStringLiteral("ic_signal_yellow"));
    // Goes through the button's own action, so the picture shows what a user gets after pressing
    // Pause.
    paused.cast_pauseButtonClickAction();
    save(&paused, "screen-casting-paused");
    CastViewController waiting(&none, {});
    waiting.setSignalImage(QStringLiteral("ic_signal_green"));
    waiting.setWaitingRoom(true);
    save(&waiting, "screen-casting-waiting-room");
    // The flag belongs to KavoraGlobal and not to a controller, so it would outlast this test and
    // make a later casting screen start as paused.
    KavoraGlobal::setIsPauseCast(false);
}
