#pragma once
// The application menu of the main window's menu bar: titles by key, the auto-accept and
// keep-aspect states, and their actions. The gear menus change the same preferences and post
// "castRequestSetChange" / "maintainAspectRatioSetChange", on which this menu re-reads them.
#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace kavora {

class AppMenu : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> about;       // the About window
        std::function<void()> deviceName;  // the sender-name window with the stored name
        std::function<void()> getLogs;     // the log archive
        std::function<void()> quit;        // the application's termination
    };
    // The items, as the menu bar holds them.
    struct Items {
        QAction* about = nullptr;
        QAction* deviceName = nullptr;
        QAction* castRequest = nullptr;  // opens castRequest_subMenu
        QMenu* castRequest_subMenu = nullptr;
        QAction* castRequest_subMenuAutoAccept = nullptr;
        QAction* castRequest_subMenuNeedAuth = nullptr;
        QAction* allowBackControl = nullptr;
        QAction* maintainAspectRatio = nullptr;
        QAction* help = nullptr;  // opens the help menu
        QAction* helpSubItem = nullptr;
        QAction* reportIssue = nullptr;
        QAction* getLogs = nullptr;
        QAction* quit = nullptr;
    };

    // Lays the items into the bar, without titles or states yet.
    AppMenu(QMenuBar* bar, Actions actions, QObject* parent = nullptr);
    const Items& items() const { return items_; }

    // Titles and states, once at start-up; stores "true" when no auto-accept value is stored.
    void initMenus();
    // The stored auto-accept value again: "true" and "false" apply, anything else changes nothing.
    void castRequestSetChange();
    // The keep-aspect item is checked exactly when the stored value is 0.
    void maintainAspectRatioSetChange();

private:
    void castRequestSub_autoAcceptClickAction();
    void castRequestSub_needAuthClickAction();
    void allowBackControlClickAction() {}
    // Negates the stored keep-aspect value; while casting posts "changeAspectAtCasting".
    void maintainAspectRatio();
    void helpSubItemClickAction() {}
    void reportIssueClickAction() {}
    // Applies "true" / "false"; returns false for any other value.
    bool applyAutoAccept(const QString& value);

    Actions actions_;
    Items items_;
};

}  // namespace kavora
