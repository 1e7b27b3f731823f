/*
 * Holds the main window, the search view and one mouse blocker in a function-local static.
 * Switching the blocker on creates it if needed, moves it into the current content widget and
 * raises it; switching it off hides and detaches it, so the same object can serve again. If it is
 * destroyed along with its parent, the weak pointer turns null and the next switch-on makes a new
 * one.
 */
#include "widgets/KavoraGlobalWindows.h"

#include <QMainWindow>
#include <QPointer>

#include "widgets/IgnoreMouseView.h"

namespace kavora::KavoraGlobal {
namespace {

struct Windows {
    QPointer<QWidget> onlyWindow;
    QPointer<QWidget> searchView;
    QPointer<IgnoreMouseView> ignoreMouseView;
};

Windows& windows() {
    static Windows w;
    return w;
}

// Null when no window is held, or when a QMainWindow has no central widget.
QWidget* contentView() {
    QWidget* window = windows().onlyWindow;
    if (!window) return nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(window)) return main->centralWidget();
    return window;
}

}  // namespace

void setOnlyWindow(QWidget* window) {
    if (window) windows().onlyWindow = window;
}
QWidget* getOnlyWindow() {
    return windows().onlyWindow;
}
void setSearchView(QWidget* view) {
    windows().searchView = view;
}
QWidget* getSearchView() {
    return windows().searchView;
}

void setIgnoreWindowMouseEvent(bool ignore) {
    QWidget* content = contentView();
    if (!windows().ignoreMouseView) {
        if (!ignore) return;  // nothing to take away
        windows().ignoreMouseView = new IgnoreMouseView(nullptr);
    }
    IgnoreMouseView* blocker = windows().ignoreMouseView;
    if (ignore) {
        if (!content) return;
        if (blocker->parentWidget() != content) blocker->setParent(content);
        blocker->setGeometry(content->rect());  // the content as it is now
        blocker->raise();
        // Needed after a move, because setParent leaves a widget hidden.
        blocker->show();
    } else if (blocker->parentWidget()) {
        blocker->hide();
        blocker->setParent(nullptr);
    }
}
QWidget* getIgnoreMouseView() {
    return windows().ignoreMouseView;
}

void resetWindowsForTesting() {
    Windows& w = windows();
    w.onlyWindow = nullptr;
    w.searchView = nullptr;
    delete w.ignoreMouseView.data();
}

}  // namespace kavora::KavoraGlobal
