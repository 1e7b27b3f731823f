/*
 * Builds and styles small controls for more than one screen, so that they look the same
 * everywhere. The make functions return new widgets, while placeHistoryButtons restyles two
 * buttons the caller already has. setButtonPicture puts a named picture on a button and can be
 * called again later to swap it.
 */
#include "discovery/ScreenControls.h"

#include <QLabel>
#include <QPushButton>
#include <QRect>

#include "discovery/DeviceTableView.h"
#include "discovery/ScreenPictures.h"
#include "widgets/FlatButton.h"
#include "widgets/WidgetStyle.h"

namespace kavora {

// The button has no parent yet; whoever receives it has to give it one or delete it.
QAbstractButton* makeRowConnectButton() {
    auto* button = new FlatButton;
    style::stylePrimaryButton(button);
    button->setFont(style::font(13, true));
    button->setIdentifier(QStringLiteral("connectButton"));
    button->setFixedSize(92, 30);
    return button;
}

void setButtonPicture(QPushButton* button, const QString& picture, int size) {
    // The picture is drawn for this size and the icon size set to match; otherwise Qt would use
    // the style's default icon size.
    button->setIcon(pictures::icon(picture, size));
    button->setIconSize(QSize(size, size));
}

void placeHistoryButtons(QPushButton* above, QPushButton* below, const QRect& frame,
                         const QString& arrowPicture) {
    // The arrow sits at the right of the centred title; the title button lies over it and
    // takes the clicks.
    below->setObjectName(QStringLiteral("historyListBelowButton"));
    below->setFlat(true);
    below->setFocusPolicy(Qt::NoFocus);
    below->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; text-align: right; "
                       "padding-right: 80px; }"));
    setButtonPicture(below, arrowPicture, 16);
    below->setGeometry(frame);

    above->setObjectName(QStringLiteral("historyListAboveButton"));
    above->setFlat(true);
    above->setCursor(Qt::PointingHandCursor);
    above->setFont(style::font(14));
    above->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; background: transparent; color: rgb(78,89,105); "
        "padding-right: 14px; }"));
    above->setGeometry(frame);
    // Both buttons fill the same frame, so stacking decides which one gets the clicks; without
    // this it would depend on the order of their creation.
    above->raise();
}

QPushButton* makePictureButton(QWidget* parent, const char* objectName, const QString& picture,
                               int size) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    setButtonPicture(button, picture, size);
    return button;
}

QLabel* makeListTitle(QWidget* parent, const char* objectName) {
    auto* title = new QLabel(parent);
    title->setObjectName(QString::fromLatin1(objectName));
    title->setTextFormat(Qt::PlainText);
    title->setFont(style::font(18, true));
    title->setStyleSheet(QStringLiteral("color: #1f2329;"));
    return title;
}

void setDeviceTableColumns(DeviceTableView* table, int width) {
    // Integer division rounds down. A width of 550 gives 253 and 165, which leaves 132 for the
    // last column, whose width is not set here.
    table->setColumnWidth(0, width * 46 / 100);
    table->setColumnWidth(1, width * 30 / 100);
}

}  // namespace kavora
