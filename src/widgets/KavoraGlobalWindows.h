#pragma once
// The main window and its screens as the application holds them for every part that shows
// something over them, and the mouse blocker laid over the window's content. Main thread only.
// Held by weak pointers: a window that goes is no longer returned.
#include <QWidget>

namespace kavora::KavoraGlobal {

void setOnlyWindow(QWidget* window);  // a null window is ignored
QWidget* getOnlyWindow();
void setSearchView(QWidget* view);
QWidget* getSearchView();
// Puts a view over the main window's content that swallows the mouse, or takes it away.
void setIgnoreWindowMouseEvent(bool ignore);
QWidget* getIgnoreMouseView();  // the blocker once made (tests)

// The windows forgotten and the blocker deleted (tests).
void resetWindowsForTesting();

}  // namespace kavora::KavoraGlobal
