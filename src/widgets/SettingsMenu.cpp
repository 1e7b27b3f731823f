/*
 * Builds the settings menu from the stored preferences and the screen's callbacks, and carries out
 * the choices that are the same everywhere. A shared choice is written to the preferences first
 * and only then announced through the default notification centre, so an observer that reads the
 * preference back finds the new value. No state is kept here: build reads the stored values once,
 * to set the check marks.
 */
#include "widgets/SettingsMenu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "core/AppNotifications.h"
#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "core/UserDefaultsKeys.h"
#include "core/settings.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace kavora {
namespace {

void storeAutoAccept(const char* value) {
    UserDefaults::standard().setString(QString::fromLatin1(kKavoraMacClientAutoAccept),
                                       QString::fromLatin1(value));
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kCastRequestSetChange));
}

// An empty action adds the item without a connection, so a screen may leave a callback unset. The
// menu is the connection's context, so the connection ends with it.
QAction* item(QMenu* menu, const char* key, const std::function<void()>& action) {
    QAction* added = menu->addAction(localizedString(QString::fromLatin1(key)));
    if (action) QObject::connect(added, &QAction::triggered, menu, [action] { action(); });
    return added;
}

}  // namespace

QMenu* SettingsMenu::build(const Actions& actions, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("setButtonMenu"));
    menu->setTitle(QStringLiteral("setButtonMenu"));
    item(menu, "KavoraMenuItem_About", actions.about);
    item(menu, "KavoraMenuItem_DeviceName", actions.deviceName);

    QMenu* castRequest =
        menu->addMenu(localizedString(QStringLiteral("KavoraMenuItem_CastRequest")));
    castRequest->setObjectName(QStringLiteral("castRequestMenu"));
    QAction* autoAccept = item(castRequest, "KavoraMenuSubItem_AutoAccept",
                               &SettingsMenu::castRequest_autoAcceptMenuItemAction);
    QAction* needAuth = item(castRequest, "KavoraMenuSubItem_NeedAuth",
                             &SettingsMenu::castRequest_needAuthMenuItemAction);
    const QString stored =
        UserDefaults::standard().stringForKey(QString::fromLatin1(kKavoraMacClientAutoAccept));
    autoAccept->setCheckable(true);
    needAuth->setCheckable(true);
    // Each mark is compared with its own text, so a stored value that is neither of the two leaves
    // both unmarked.
    autoAccept->setChecked(stored == QLatin1String("true"));
    needAuth->setChecked(stored == QLatin1String("false"));

    // The callback is copied into the lambda, because the item can be triggered long after the
    // reference actions has gone.
    QAction* aspect =
        item(menu, "KavoraMenuItem_MaintainAspectRatio", [changed = actions.aspectChanged] {
            SettingsMenu::maintainAspectRatioAction();
            if (changed) changed();
        });
    aspect->setCheckable(true);
    // The number runs opposite to the mark: 0 shows the item checked, 1 unchecked.
    aspect->setChecked(settings::getKeepAspectValue() == 0);
    item(menu, "KavoraMenuItem_Log", actions.log);
    return menu;
}

QPoint SettingsMenu::popUpPoint(const QWidget* view) {
    const QWidget* window = view->window();
    // Qt counts y downwards from the top: a window 600 high gives (18, 600 - 185) = (18, 415)
    // before mapping to the screen.
    return window->mapToGlobal(QPoint(kWindowLocation.x(), window->height() - kWindowLocation.y()));
}

void SettingsMenu::popUp(QMenu* menu, QWidget* view) {
    menu->popup(popUpPoint(view));
}

void SettingsMenu::castRequest_autoAcceptMenuItemAction() {
    storeAutoAccept("true");
}

void SettingsMenu::castRequest_needAuthMenuItemAction() {
    storeAutoAccept("false");
}

void SettingsMenu::maintainAspectRatioAction() {
    const bool negated = !settings::getKeepAspectValue();
    KVLogDebug("ratio after edit= {}", negated ? 1 : 0);
    settings::setKeepAspectValue(negated ? 1 : 0);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kMaintainAspectRatioSetChange));
}

}  // namespace kavora
