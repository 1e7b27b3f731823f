/*
 * Animates the searching picture while the widget is visible. Each timer tick advances phase_ and
 * requests a repaint, and paintEvent draws the frame for that phase. Show and hide events start
 * and stop the timer, so a view shown again goes on from the phase it had.
 */
#include "discovery/SearchingPictureView.h"

#include <QPainter>
#include <cmath>

#include "discovery/ScreenPictures.h"

namespace kavora {
namespace {

constexpr int kFrameMs = 50;
constexpr double kPeriodMs = 2400;

}  // namespace

SearchingPictureView::SearchingPictureView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("searchDev_gif"));
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // A tick adds 50 / 2400, about 0.021, so a round takes 48 ticks; fmod keeps the phase
        // below 1.
        phase_ = std::fmod(phase_ + kFrameMs / kPeriodMs, 1.0);
        update();
    });
}

void SearchingPictureView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int side = std::min(width(), height());
    p.drawPixmap((width() - side) / 2, (height() - side) / 2,
                 pictures::searchingPicture(side, phase_));
}

void SearchingPictureView::showEvent(QShowEvent* event) {
    timer_.start();
    QWidget::showEvent(event);
}

void SearchingPictureView::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

}  // namespace kavora
