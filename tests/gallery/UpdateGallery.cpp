// Draws the update's windows into the gallery: the update dialog, the About window and its
// waiting tip.
#include <gtest/gtest.h>

#include <QDir>

#include "update/AboutWindow.h"
#include "update/UpdateDetailDialogWindow.h"
#include "update/UpdatingTipsWindowController.h"

using namespace kavora;

namespace {

void saveUpdateWindow(QWidget* widget, const QString& name) {
    QDir().mkpath(QStringLiteral(KAVORA_GALLERY_DIR));
    const QString path = QStringLiteral(KAVORA_GALLERY_DIR "/") + name + QStringLiteral(".png");
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
}

TEST(Gallery, UpdateWindows) {
    UpdateDetailDialogWindow dialog;
    dialog.showWindow(1);
    dialog.setUpdateDetails(QStringLiteral(
        "• Casting starts faster\n• The receiver list refreshes as receivers come and go\n"
        "• Fixes for remote control with non-US keyboard layouts"));
    saveUpdateWindow(&dialog, QStringLiteral("update_dialog"));
    dialog.close();

    AboutWindow* about = AboutWindow::shared();
    about->makeUpdateController = nullptr;  // the gallery asks no service
    about->showWindow();
    saveUpdateWindow(about, QStringLiteral("about"));
    about->showUpdatingTipsWindow();
    saveUpdateWindow(UpdatingTipsWindowController::sharedUpdatingTipsWindow(),
                     QStringLiteral("update_waiting_tip"));
    about->close();
}

}  // namespace
