#include "widgets/SettingsMenu.h"

#include <QAction>
#include <QWidget>

#include "core/AppNotifications.h"
#include "core/LocalizedText.h"
#include "core/LogArchive.h"
#include "core/Logger.h"
#include "core/SystemInfo.h"
#include "core/UserDefaultsKeys.h"
#include "core/settings.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "widgets/ModifyDeviceNameWindowController.h"

namespace kavora {
namespace {

QString text(const char* key) {
    return localizedString(QString::fromLatin1(key));
}

void post(const char* name) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
}

}  // namespace

SettingsMenu::SettingsMenu(Actions actions, QWidget* parent)
    : QMenu(parent), actions_(std::move(actions)) {
    setObjectName(QString::fromLatin1(kTitle));
    setTitle(QString::fromLatin1(kTitle));
    about_ = addAction(text("KavoraMenuItem_About"));
    name_ = addAction(text("KavoraMenuItem_DeviceName"));
    castRequest_ = addMenu(text("KavoraMenuItem_CastRequest"));
    castRequest_->setObjectName(QStringLiteral("castRequestMenu"));
    autoAccept_ = castRequest_->addAction(text("KavoraMenuSubItem_AutoAccept"));
    needAuth_ = castRequest_->addAction(text("KavoraMenuSubItem_NeedAuth"));
    aspect_ = addAction(text("KavoraMenuItem_MaintainAspectRatio"));
    log_ = addAction(text("KavoraMenuItem_Log"));

    // Only "true" and "false" check an item; an absent or other value checks neither.
    const QString autoAccept =
        UserDefaults::standard().stringForKey(QString::fromLatin1(kKavoraMacClientAutoAccept));
    for (QAction* item : {autoAccept_, needAuth_, aspect_})
        item->setCheckable(true);
    autoAccept_->setChecked(autoAccept == QLatin1String("true"));
    needAuth_->setChecked(autoAccept == QLatin1String("false"));
    aspect_->setChecked(settings::getKeepAspectValue() == 0);

    connect(about_, &QAction::triggered, this, [this] { aboutMenuItemAction(); });
    connect(name_, &QAction::triggered, this, [] { nameMenuItemAction(); });
    connect(autoAccept_, &QAction::triggered, this, [] { castRequest_autoAcceptMenuItemAction(); });
    connect(needAuth_, &QAction::triggered, this, [] { castRequest_needAuthMenuItemAction(); });
    connect(aspect_, &QAction::triggered, this,
            [this] { maintainAspectRatioAction(actions_.postsChangeAspectAtCasting); });
    connect(log_, &QAction::triggered, this, [this] { logMenuItemAction(); });
}

QPoint SettingsMenu::popUpPoint(const QWidget* view) {
    return QPoint(kPopUpX, view->height() - kPopUpYFromBottom);
}

void SettingsMenu::popUpForView(QWidget* view) {
    popup(view->mapToGlobal(popUpPoint(view)));
}

void SettingsMenu::aboutMenuItemAction() {
    if (actions_.about) actions_.about();
}

void SettingsMenu::nameMenuItemAction() {
    ModifyDeviceNameWindowController::sharedInteractionTipWindow()->showForDeviceNameItem();
}

void SettingsMenu::castRequest_autoAcceptMenuItemAction() {
    UserDefaults::standard().setString(kKavoraMacClientAutoAccept, QStringLiteral("true"));
    post(kCastRequestSetChange);
}

void SettingsMenu::castRequest_needAuthMenuItemAction() {
    UserDefaults::standard().setString(kKavoraMacClientAutoAccept, QStringLiteral("false"));
    post(kCastRequestSetChange);
}

void SettingsMenu::maintainAspectRatioAction(bool postsChangeAspectAtCasting) {
    const std::int64_t value = settings::getKeepAspectValue() == 0 ? 1 : 0;
    KVLogDebug("ratio after edit= {}", value);
    settings::setKeepAspectValue(value);
    post(kMaintainAspectRatioSetChange);
    if (postsChangeAspectAtCasting) post(kChangeAspectAtCasting);
}

void SettingsMenu::logMenuItemAction() {
    if (actions_.log) actions_.log();
}

void SettingsMenu::createAppLogArchive() {
    const QString folder = KavoraGlobal::appCachePath();
    KavoraGlobal::deleteZipFilesInLogDirectory(folder, false);
    KavoraGlobal::createZipLog(folder);
}

}  // namespace kavora
