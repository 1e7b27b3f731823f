/*
 * Builds the application and help menus in two steps: the constructor creates and connects
 * untitled items, then initMenus sets titles and check marks. A click either runs an action
 * supplied by the owner or changes a stored preference. The stored values are the reference:
 * castRequestSetChange and maintainAspectRatioSetChange only copy them into the check marks.
 * Auto-accept is shown by two separate items, which applyAutoAccept keeps opposite.
 */
#include "app/AppMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "core/AppNotifications.h"
#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "core/UserDefaultsKeys.h"
#include "core/settings.h"
#include "platform/BundleInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace kavora {
namespace {

QString text(const char* key) {
    return localizedString(QString::fromLatin1(key));
}

// Skips an action the owner left empty, which would otherwise throw std::bad_function_call.
void run(const std::function<void()>& fn) {
    if (fn) fn();
}

}  // namespace

AppMenu::AppMenu(QMenuBar* bar, Actions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)) {
    QMenu* app = bar->addMenu(QString::fromLatin1(kBundleName));
    items_.about = app->addAction(QString());
    app->addSeparator();
    items_.deviceName = app->addAction(QString());
    items_.castRequest_subMenu = app->addMenu(QString());
    // The submenu's own action is what opens it, so items_ keeps both.
    items_.castRequest = items_.castRequest_subMenu->menuAction();
    items_.castRequest_subMenuAutoAccept = items_.castRequest_subMenu->addAction(QString());
    items_.castRequest_subMenuNeedAuth = items_.castRequest_subMenu->addAction(QString());
    // The two items are not in a QActionGroup, so Qt flips only the one that was clicked;
    // applyAutoAccept has to set both.
    items_.castRequest_subMenuAutoAccept->setCheckable(true);
    items_.castRequest_subMenuNeedAuth->setCheckable(true);
    items_.allowBackControl = app->addAction(QString());
    items_.maintainAspectRatio = app->addAction(QString());
    items_.maintainAspectRatio->setCheckable(true);
    app->addSeparator();
    items_.getLogs = app->addAction(QString());
    app->addSeparator();
    items_.quit = app->addAction(QString());
    items_.quit->setShortcut(QKeySequence::Quit);
    // The role lets platforms that have a system application menu move this item there.
    items_.quit->setMenuRole(QAction::QuitRole);

    QMenu* help = bar->addMenu(QString());
    items_.help = help->menuAction();
    items_.helpSubItem = help->addAction(QString());
    items_.reportIssue = help->addAction(QString());

    // The connections use triggered, not toggled: triggered is not emitted by setChecked, so
    // refreshing a check mark from a stored value never runs a click handler.
    connect(items_.about, &QAction::triggered, this, [this] { run(actions_.about); });
    connect(items_.deviceName, &QAction::triggered, this, [this] { run(actions_.deviceName); });
    connect(items_.castRequest_subMenuAutoAccept, &QAction::triggered, this,
            [this] { castRequestSub_autoAcceptClickAction(); });
    connect(items_.castRequest_subMenuNeedAuth, &QAction::triggered, this,
            [this] { castRequestSub_needAuthClickAction(); });
    connect(items_.allowBackControl, &QAction::triggered, this,
            [this] { allowBackControlClickAction(); });
    connect(items_.maintainAspectRatio, &QAction::triggered, this,
            [this] { maintainAspectRatio(); });
    connect(items_.helpSubItem, &QAction::triggered, this, [this] { helpSubItemClickAction(); });
    connect(items_.reportIssue, &QAction::triggered, this, [this] { reportIssueClickAction(); });
    connect(items_.getLogs, &QAction::triggered, this, [this] { run(actions_.getLogs); });
    connect(items_.quit, &QAction::triggered, this, [this] { run(actions_.quit); });
}

void AppMenu::initMenus() {
    items_.about->setText(text("KavoraMenuItem_About"));
    items_.deviceName->setText(text("KavoraMenuItem_DeviceName"));
    items_.castRequest_subMenu->setTitle(text("KavoraMenuItem_CastRequest"));
    items_.allowBackControl->setText(text("KavoraMenuItem_AllowBackControl"));
    items_.maintainAspectRatio->setText(text("KavoraMenuItem_MaintainAspectRatio"));
    maintainAspectRatioSetChange();
    items_.help->setText(text("KavoraMenuItem_Help"));
    items_.reportIssue->setText(text("KavoraMenuItem_ReportIssue"));
    items_.helpSubItem->setText(text("KavoraMenuItem_Help"));
    items_.quit->setText(QStringLiteral("%1 Kavora for XJ").arg(text("Quit")));
    items_.castRequest_subMenuAutoAccept->setText(text("KavoraMenuSubItem_AutoAccept"));
    items_.castRequest_subMenuNeedAuth->setText(text("KavoraMenuSubItem_NeedAuth"));

    UserDefaults& defaults = UserDefaults::standard();
    // Without a stored value, "true" is applied and saved, so later starts take the other branch.
    // A stored value that is neither "true" nor "false" leaves both items unchecked, as they were
    // created.
    if (!defaults.hasStoredValue(kKavoraMacClientAutoAccept)) {
        applyAutoAccept(QStringLiteral("true"));
        defaults.setString(kKavoraMacClientAutoAccept, QStringLiteral("true"));
    } else {
        applyAutoAccept(defaults.stringForKey(kKavoraMacClientAutoAccept));
    }
    items_.getLogs->setText(text("KavoraMenuItem_Log"));
}

void AppMenu::castRequestSetChange() {
    UserDefaults& defaults = UserDefaults::standard();
    // With nothing stored, the check marks stay as they are.
    if (defaults.hasStoredValue(kKavoraMacClientAutoAccept))
        applyAutoAccept(defaults.stringForKey(kKavoraMacClientAutoAccept));
}

void AppMenu::maintainAspectRatioSetChange() {
    // The meaning is inverted: a stored 0 gives a check mark, a stored 1 gives none.
    items_.maintainAspectRatio->setChecked(settings::getKeepAspectValue() == 0);
}

// Tests the value before touching either item, so a rejected one leaves both as they were. The
// comparison is case-sensitive: "True" is rejected. Only the check marks change here; saving is up
// to the caller.
bool AppMenu::applyAutoAccept(const QString& value) {
    if (value != QLatin1String("true") && value != QLatin1String("false")) return false;
    const bool autoAccept = value == QLatin1String("true");
    items_.castRequest_subMenuAutoAccept->setChecked(autoAccept);
    items_.castRequest_subMenuNeedAuth->setChecked(!autoAccept);
    return true;
}

void AppMenu::castRequestSub_autoAcceptClickAction() {
    // Clicking the item while it is checked makes Qt uncheck it; this call checks it again, so one
    // of the two stays selected.
    applyAutoAccept(QStringLiteral("true"));
    UserDefaults::standard().setString(kKavoraMacClientAutoAccept, QStringLiteral("true"));
}

void AppMenu::castRequestSub_needAuthClickAction() {
    // Restores the check mark after a repeated click, as in the auto-accept handler.
    applyAutoAccept(QStringLiteral("false"));
    UserDefaults::standard().setString(kKavoraMacClientAutoAccept, QStringLiteral("false"));
}

void AppMenu::maintainAspectRatio() {
    // The checkable item has already flipped its own state.
    const std::int64_t value = settings::getKeepAspectValue() == 0 ? 1 : 0;
    KVLogDebug("ratio after edit= {}", value);
    settings::setKeepAspectValue(value);
    // Posted after the value is saved, so an observer that reads the setting gets the new one.
    // Outside casting, saving is enough.
    if (KavoraGlobal::getIsCasting())
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kChangeAspectAtCasting));
}

}  // namespace kavora
