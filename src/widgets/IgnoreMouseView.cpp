/*
 * Covers its parent widget and accepts the mouse, wheel and context-menu events that land on it.
 * followParent ties the view to a parent by filtering that parent's events and copying its size;
 * event moves the tie when the parent changes, and eventFilter repeats the sizing whenever the
 * parent is resized.
 */
#include "widgets/IgnoreMouseView.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace kavora {

IgnoreMouseView::IgnoreMouseView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoMousePropagation);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    followParent();
}

void IgnoreMouseView::followParent() {
    if (QWidget* parent = parentWidget()) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

bool IgnoreMouseView::event(QEvent* event) {
    // At this event parentWidget() is still the old parent, so its filter can be removed; by
    // ParentChange the new one is in place.
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    if (event->type() == QEvent::ParentChange) followParent();
    return QWidget::event(event);
}

bool IgnoreMouseView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The resize is only observed: the parent still handles it.
    return QWidget::eventFilter(watched, event);
}

// Nothing is drawn: what lies beneath stays visible.
void IgnoreMouseView::paintEvent(QPaintEvent*) {}

void IgnoreMouseView::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
void IgnoreMouseView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
void IgnoreMouseView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}
void IgnoreMouseView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}
void IgnoreMouseView::wheelEvent(QWheelEvent* event) {
    event->accept();
}
void IgnoreMouseView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}

}  // namespace kavora
