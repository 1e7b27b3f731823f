/*
 * Accepts each mouse and wheel event and does nothing more, so widgets beneath do not get it.
 */
#include "core/IgnoreMouseView.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace kavora {

IgnoreMouseView::IgnoreMouseView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoMousePropagation);
    // Without tracking, Qt delivers move events only while a button is held.
    setMouseTracking(true);
}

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

}  // namespace kavora
