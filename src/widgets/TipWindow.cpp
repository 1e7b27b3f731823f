/*
 * Gives tip windows their white look, their placement and one common way of closing. Closing is
 * noticed in hideEvent, so whatever hides the window ends its modal run and emits windowWillClose.
 * A property marks the hides that are no close, and setFloatingLevel sets it around its change of
 * flags.
 */
#include "widgets/TipWindow.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QLayout>
#include <QScreen>

#include "core/KavoraGlobal.h"
#include "platform/BundleInfo.h"
#include "widgets/KavoraGlobalWindows.h"
#include "widgets/ModalSession.h"

namespace kavora {

TipWindow::TipWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromLatin1(kBundleName));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
}

void TipWindow::setFloatingLevel() {
    if (isFloating()) return;
    const bool visible = isVisible();
    setProperty(kModalReshowProperty, true);  // a change of flags hides the window: no close
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Changing a flag leaves the window hidden, so it is shown again if it was visible; a hidden
    // one stays hidden.
    if (visible) show();
    setProperty(kModalReshowProperty, false);
}

bool TipWindow::isFloating() const {
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TipWindow::showWindow() {
    // Placed once: later shows leave the window where the user moved it. The size is settled first
    // because the centring uses it.
    if (!placed_) {
        placed_ = true;
        adjustSize();
        QRect area;
        if (QWidget* main = KavoraGlobal::getOnlyWindow(); main && main->isVisible())
            area = main->frameGeometry();
        else if (QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        if (!area.isEmpty()) move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

void TipWindow::fitToContents() {
    // Inner layouts first: each one's new size is what the next one out arranges.
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (QLayout* inner = (*it)->layout()) inner->activate();
    if (layout()) layout()->activate();
}

void TipWindow::runModal() {
    modalSession().runModalForWindow(this);
}

void TipWindow::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A spontaneous hide comes from the window system, for instance on minimising, and must not
    // end the modal run.
    if (event->spontaneous() || property(kModalReshowProperty).toBool()) return;
    stopModalAction();
    emit windowWillClose();
}

// The test keeps a window that was shown without runModal from stopping another window's session.
void TipWindow::stopModalAction() {
    if (modalSession().isRunningModal(this)) modalSession().stopModal(this);
}

}  // namespace kavora
