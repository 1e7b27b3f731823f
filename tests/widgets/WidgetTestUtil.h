#pragma once
// Pointer and key input for widget tests, through the window system path (so that hit-testing,
// enter and leave happen as they do for a user) or straight to one widget.
#include <QPoint>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/NotificationCenter.h"

namespace kavora::test {

// A top-level host for widgets under test, shown on the offscreen screen.
class Host {
public:
    explicit Host(QSize size = QSize(400, 300));
    QWidget* widget() { return &window_; }
    // Pointer actions at a point of the host (window coordinates).
    void moveTo(QPoint pos);
    void press(QPoint pos);
    void release(QPoint pos);
    void click(QPoint pos);

private:
    QWidget window_;
};

// The point at the centre of a child, in the host's coordinates.
QPoint centreOf(const QWidget* child);

// Counts the posts of notification names while it lives.
class PostCounter {
public:
    explicit PostCounter(const std::vector<QString>& names);
    ~PostCounter();
    int count(const QString& name) const;
    int total() const;

private:
    QObject owner_;
    std::vector<std::pair<QString, int>> counts_;
};

}  // namespace kavora::test
