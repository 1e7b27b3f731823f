/*
 * Tracks whether the pointer is over the button and either routes a left press to the delegate or
 * leaves it to the ordinary button. The identifier decides which, and a routed press raises no
 * clicked signal because the base class does not see it. Enter, leave and move events keep one
 * inside flag, which both the press rule and the hover fill read.
 */
#include "widgets/ButtonExpand.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/WidgetStyle.h"

namespace kavora {

ButtonExpand::ButtonExpand(QWidget* parent) : QAbstractButton(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(20, 20));
}

bool ButtonExpand::routesPress() const {
    return identifier_ == QLatin1String(kShowViewSetButton) ||
           identifier_ == QLatin1String(kSearchViewSetButton) ||
           identifier_ == QLatin1String(kConnectViewSetButton) ||
           identifier_ == QLatin1String(kCastViewSetButton);
}

// Text goes before the icon: 60 by 16 asks for 84 by 32, since 28 with padding is below the
// minimum height. The 20 by 20 icon alone gives 32 by 32.
QSize ButtonExpand::sizeHint() const {
    if (!text().isEmpty()) {
        const QSize t = fontMetrics().size(0, text());
        return QSize(t.width() + 24, std::max(32, t.height() + 12));
    }
    return iconSize() + QSize(12, 12);
}

void ButtonExpand::enterEvent(QEnterEvent* event) {
    pointerInside_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ButtonExpand::leaveEvent(QEvent* event) {
    pointerInside_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ButtonExpand::mouseMoveEvent(QMouseEvent* event) {
    // Moves also tell of a crossing while a mouse button is held and the grab holds back the leave
    // event.
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != pointerInside_) {
        pointerInside_ = inside;
        update();
    }
    QAbstractButton::mouseMoveEvent(event);
}

void ButtonExpand::mousePressEvent(QMouseEvent* event) {
    if (!routesPress() || event->button() != Qt::LeftButton) {
        QAbstractButton::mousePressEvent(event);
        return;
    }
    // Accepted even when no operator is called below, so the press does not travel on to the
    // parent.
    event->accept();
    if (!firstClickSeen_) {
        firstClickSeen_ = true;
        pointerInside_ = true;
    } else if (!pointerInside_) {
        return;
    }
    // Checked after the flags, so a press without a delegate still uses up the first-press
    // exception.
    if (!delegate_) return;
    if (identifier_ == QLatin1String(kSearchViewSetButton))
        delegate_->searchView_buttonExpand_mouseDownOperator(*event);
    else if (identifier_ == QLatin1String(kConnectViewSetButton))
        delegate_->connectView_buttonExpand_mouseDownOperator(*event);
    else if (identifier_ == QLatin1String(kCastViewSetButton))
        delegate_->castView_buttonExpand_mouseDownOperator(*event);
    else if (identifier_ == QLatin1String(kShowViewSetButton))
        delegate_->showView_buttonExpand_mouseDownOperator(*event);
}

void ButtonExpand::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.5);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The base class sets the down state, so a routed press keeps the hover fill.
    if (isDown())
        p.setBrush(style::kPressedFill);
    else if (pointerInside_ && isEnabled())
        p.setBrush(style::kHoverFill);
    else
        p.setBrush(Qt::NoBrush);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(bounds, 6, 6);
    if (!icon().isNull()) {
        const QRect area(
            QPoint((width() - iconSize().width()) / 2, (height() - iconSize().height()) / 2),
            iconSize());
        icon().paint(&p, area, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
    if (!text().isEmpty()) {
        p.setPen(style::kTitleText);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
}

}  // namespace kavora
