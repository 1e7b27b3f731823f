#pragma once
// The gear button's settings menu, the same on every screen that has one: About, the sender
// name, how cast invitations are answered, keeping the aspect ratio, and the log. Built anew at
// every press, its check marks read from the stored preferences then; it always opens at the
// same point of the window, whatever point of the button was pressed. Main thread only.
#include <QPoint>
#include <functional>

class QMenu;
class QWidget;

namespace kavora {

class SettingsMenu {
public:
    // What the screen does for the items that differ between screens.
    struct Actions {
        std::function<void()> about;       // aboutMenuItemAction
        std::function<void()> deviceName;  // nameMenuItemAction
        std::function<void()> log;         // logMenuItemAction
        // After the keep-aspect item stored its value (the casting screen's tells the cast).
        std::function<void()> aspectChanged;
    };
    // Where the menu opens: this point of the window, counted from its lower left corner.
    static constexpr QPoint kWindowLocation{18, 185};

    // The menu "setButtonMenu", a child of parent.
    static QMenu* build(const Actions& actions, QWidget* parent);
    // Opens the menu for view's window at kWindowLocation and returns at once.
    static void popUp(QMenu* menu, QWidget* view);
    // The point of the screen where popUp opens the menu.
    static QPoint popUpPoint(const QWidget* view);

    // The items every screen shares: each stores its value and posts its notification.
    static void castRequest_autoAcceptMenuItemAction();
    static void castRequest_needAuthMenuItemAction();
    static void maintainAspectRatioAction();

    SettingsMenu() = delete;
};

}  // namespace kavora
