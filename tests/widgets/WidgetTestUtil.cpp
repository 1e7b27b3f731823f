/*
 * Sends pointer input to a shown host window and counts notifications by name. Each pointer step
 * handles pending events before it returns, so a test can check the result right away, and a click
 * is a move, a press and a release in that order.
 */
#include "WidgetTestUtil.h"

#include <QTest>
#include <QWindow>

namespace kavora::test {

Host::Host(QSize size) {
    window_.resize(size);
    window_.show();
    (void)QTest::qWaitForWindowExposed(&window_);
    // Moves to where the pointer already is are dropped: start from a known corner.
    QTest::mouseMove(window_.windowHandle(), QPoint(1, 1));
    QTest::mouseMove(window_.windowHandle(), QPoint(2, 2));
}

void Host::moveTo(QPoint pos) {
    QTest::mouseMove(window_.windowHandle(), pos);
    QCoreApplication::processEvents();
}

void Host::press(QPoint pos) {
    QTest::mousePress(window_.windowHandle(), Qt::LeftButton, {}, pos);
    QCoreApplication::processEvents();
}

void Host::release(QPoint pos) {
    QTest::mouseRelease(window_.windowHandle(), Qt::LeftButton, {}, pos);
    QCoreApplication::processEvents();
}

void Host::click(QPoint pos) {
    moveTo(pos);
    press(pos);
    release(pos);
}

QPoint centreOf(const QWidget* child) {
    return child->mapTo(child->window(), child->rect().center());
}

PostCounter::PostCounter(const std::vector<QString>& names) {
    for (const QString& name : names)
        counts_.emplace_back(name, 0);
    // The observers keep this and an index, so the counter must not be moved or copied while it
    // lives. All share one owner, which lets the destructor drop them with a single call.
    for (size_t i = 0; i < counts_.size(); ++i)
        NotificationCenter::defaultCenter().addObserver(
            counts_[i].first, &owner_, [this, i](const Notification&) { ++counts_[i].second; });
}

PostCounter::~PostCounter() {
    NotificationCenter::defaultCenter().removeObserver(&owner_);
}

int PostCounter::count(const QString& name) const {
    for (const auto& [n, c] : counts_)
        if (n == name) return c;
    // A name that was never watched also gives 0, so list it in the constructor before relying on
    // a zero.
    return 0;
}

int PostCounter::total() const {
    int sum = 0;
    for (const auto& entry : counts_)
        sum += entry.second;
    return sum;
}

}  // namespace kavora::test
