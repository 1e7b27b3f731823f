#pragma once
// The pictures of the shared windows and buttons, drawn here at any size (device-independent
// pixels, drawn at twice the resolution for sharp high-density screens).
#include <QColor>
#include <QIcon>
#include <QImage>
#include <functional>

class QPainter;

namespace kavora::icons {

// A transparent picture of size x size device-independent pixels (drawn at twice the
// resolution), painted in a 0..1 square.
QImage drawIcon(int size, const std::function<void(QPainter&)>& paint);

// The settings gear of the screens' gear buttons, and its shape alone (for FlatButton images).
QIcon gearIcon(const QColor& color, int size = 20);
QImage gearImage(int size = 20);
// A shield with a check mark: the permission windows.
QImage permissionImage(int size = 64);
// A screen with a name tag: the sender-name window.
QImage deviceNameImage(int size = 64);
// A map pin: the location tip.
QImage locationImage(int size = 64);

}  // namespace kavora::icons
