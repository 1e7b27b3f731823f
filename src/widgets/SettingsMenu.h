#pragma once
// The gear menu of the screens: About, the sender name, how cast invitations are answered,
// keeping the aspect ratio, and the log. It is built anew at every press of a gear button, so its
// states are those stored at that moment; its preference items store the new value and post the
// notification on which the application menu follows ("castRequestSetChange",
// "maintainAspectRatioSetChange"). It always opens at the same point of the screen, whatever
// point of the gear button was pressed. Main thread only.
#include <QMenu>
#include <QPoint>
#include <functional>

class QAction;
class QWidget;

namespace kavora {

class SettingsMenu : public QMenu {
    Q_OBJECT
public:
    // What differs between the screens that carry a gear button.
    struct Actions {
        std::function<void()> about;  // the About window
        std::function<void()> log;    // the application's log archive, or the receiver's log
        // The casting screen's: a change of the keep-aspect value also goes to the running cast.
        bool postsChangeAspectAtCasting = false;
    };
    // The menu's title ("setButtonMenu") and its fixed point, (18, 185) from the bottom left of
    // the screen's view.
    static constexpr char kTitle[] = "setButtonMenu";
    static constexpr int kPopUpX = 18;
    static constexpr int kPopUpYFromBottom = 185;

    SettingsMenu(Actions actions, QWidget* parent = nullptr);

    // The items, in their order.
    QAction* aboutItem() const { return about_; }
    QAction* nameItem() const { return name_; }
    QMenu* castRequestMenu() const { return castRequest_; }
    QAction* autoAcceptItem() const { return autoAccept_; }
    QAction* needAuthItem() const { return needAuth_; }
    QAction* maintainAspectRatioItem() const { return aspect_; }
    QAction* logItem() const { return log_; }

    // The top-left corner of the menu for a screen's view, in the view's coordinates.
    static QPoint popUpPoint(const QWidget* view);
    // Opens the menu there (it does not wait for the choice).
    void popUpForView(QWidget* view);

    // The items' actions.
    void aboutMenuItemAction();
    // The sender-name window with the stored name in its edit box, ready for typing.
    static void nameMenuItemAction();
    static void castRequest_autoAcceptMenuItemAction();
    static void castRequest_needAuthMenuItemAction();
    // Negates the stored keep-aspect value and tells the application menu (and, on the casting
    // screen, the running cast).
    static void maintainAspectRatioAction(bool postsChangeAspectAtCasting);
    void logMenuItemAction();

    // The list and search screens' Log item: older archives of the application's log removed
    // (the receiver's stay), then the log folder revealed and zipped.
    static void createAppLogArchive();

private:
    Actions actions_;
    QAction* about_;
    QAction* name_;
    QMenu* castRequest_;
    QAction* autoAccept_;
    QAction* needAuth_;
    QAction* aspect_;
    QAction* log_;
};

}  // namespace kavora
