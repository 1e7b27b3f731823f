/*
 * Draws the casting indicator in code and keeps a tray icon in step with the casting flag. The
 * constructor shows the normal picture and then observes the flag's change notification; its
 * handler queues a main-queue task that re-reads the flag and picks the picture. The item is a
 * child of its menu, so destroying the menu destroys the item too, and the process-wide pointer to
 * it then reads null.
 */
#include "app/StatusItem.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "core/KavoraGlobal.h"
#include "core/Logger.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"

namespace kavora {
namespace {

constexpr QSizeF kPictureSize(21, 18);

// A small screen on a stand; while casting it is filled and sends out two arcs.
QPixmap drawPicture(bool active, qreal scale) {
    // At scale 2 the pixmap has 42 x 36 pixels; with the device pixel ratio set, the drawing below
    // keeps its 21 x 18 coordinates at each scale.
    QPixmap pixmap((kPictureSize * scale).toSize());
    pixmap.setDevicePixelRatio(scale);
    // A new pixmap's content is undefined, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = active ? QColor(0x1e, 0x88, 0xe5) : QColor(0x5f, 0x63, 0x68);
    QPen pen(ink, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF screen(1.5, 1.5, 18, 12);
    if (active) {
        painter.setBrush(ink);
        painter.drawRoundedRect(screen, 2, 2);
        QPen wave(Qt::white, 1.4);
        wave.setCapStyle(Qt::RoundCap);
        painter.setPen(wave);
        painter.setBrush(Qt::NoBrush);
        const QPointF source(5, 11.5);
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, so 0 to
        // 1440 is the upper right quarter. Radius 3.5 gives a 7 x 7 square at (1.5, 8) around the
        // source point.
        for (const qreal radius : {3.5, 6.5})
            painter.drawArc(
                QRectF(source.x() - radius, source.y() - radius, 2 * radius, 2 * radius), 0,
                90 * 16);
        // The stand below is drawn in the ink colour again, not in the white of the arcs.
        painter.setPen(pen);
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(screen, 2, 2);
    }
    painter.drawLine(QPointF(10.5, 13.5), QPointF(10.5, 16));
    painter.drawLine(QPointF(6.5, 16.5), QPointF(14.5, 16.5));
    return pixmap;
}

QPointer<StatusItem>& theStatusItem() {
    static QPointer<StatusItem> item;
    return item;
}

}  // namespace

QIcon statusPicture(const QString& name) {
    const bool active = name == QLatin1String(kStatusPictureActive);
    if (!active && name != QLatin1String(kStatusPictureNormal)) return {};
    QIcon icon;
    for (const qreal scale : {1.0, 2.0, 3.0})
        icon.addPixmap(drawPicture(active, scale));
    return icon;
}

StatusItem::StatusItem(QMenu* menu) : QObject(menu) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(this);
        tray_->setContextMenu(menu);
        connect(
            tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Other reasons, such as the request for the context menu, do not count as a
                // click.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    emit clicked();
            });
    } else {
        KVLogInfo("no system tray on this desktop: running without a status item");
    }
    showPicture(QString::fromLatin1(kStatusPictureNormal));
    if (tray_) tray_->show();

    // The queued task can run after the item is gone, so it holds a guarded pointer and tests it
    // first.
    QPointer<StatusItem> self(this);
    NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kKavoraCastingStateChanged), this, [self](const Notification&) {
            MainQueue::async([self] {
                if (!self) return;
                self->showPicture(QString::fromLatin1(
                    KavoraGlobal::getIsCasting() ? kStatusPictureActive : kStatusPictureNormal));
            });
        });
}

StatusItem::~StatusItem() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void StatusItem::showPicture(const QString& name) {
    pictureName_ = name;
    if (tray_) tray_->setIcon(statusPicture(name));
}

namespace KavoraGlobal {

void initStatusItem(QMenu* menu) {
    // The old item goes first, taking its observer and tray icon with it; deleting null on the
    // first call does nothing.
    delete theStatusItem().data();
    theStatusItem() = new StatusItem(menu);
}

StatusItem* statusItem() {
    return theStatusItem();
}

}  // namespace KavoraGlobal
}  // namespace kavora
