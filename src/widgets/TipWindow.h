#pragma once
// The make of every tip and dialog window: a white, fixed-size window of its own that stays
// above the application's other windows when a caller floats it, reports when it is about to
// close, and ends its own modal run when it closes.
//
// The windows are singletons: sharedWindow<T>() creates the one instance on first use and it lives
// until the application object goes, so a window keeps its texts and identifiers between shows.
#include <QCoreApplication>
#include <QDialog>
#include <QtGlobal>

namespace kavora {

class TipWindow : public QDialog {
    Q_OBJECT
public:
    // The floating level: above the application's normal windows.
    void setFloatingLevel();
    bool isFloating() const;
    // Shows the window (first show: centred over the main window) and brings it forward.
    void showWindow();
    // Runs the window modally through the modal session; returns when the window closes.
    void runModal();
    // Lays the window out for its current texts now, not at the next turn of the event loop.
    void fitToContents();

signals:
    // The window is about to close (its close control, Escape, or a caller's close()).
    void windowWillClose();

protected:
    explicit TipWindow(QWidget* parent = nullptr);
    void hideEvent(QHideEvent* event) override;
    // Called as the window closes, before windowWillClose: ends the window's own modal run.
    virtual void stopModalAction();

private:
    bool placed_ = false;
};

// The one instance of a window class; created on first use on the main thread. The class makes
// its constructor private and befriends this function.
template <typename T>
T* sharedWindow() {
    static T* instance = [] {
        T* window = new T();
        // Deleted as the application object goes, before the window system does.
        qAddPostRoutine([] { delete sharedWindow<T>(); });
        return window;
    }();
    return instance;
}

}  // namespace kavora
