#include "app/AppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QKeySequence>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "app/AppMenu.h"
#include "app/MainWindow.h"
#include "app/ReceiverService.h"
#include "app/StatusItem.h"
#include "byom/BYOMManager.h"
#include "core/AppNotifications.h"
#include "core/FirstStart.h"
#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "platform/BundleInfo.h"
#include "platform/IdleInhibitor.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "update/AboutWindowController.h"
#include "update/UpdateController.h"
#include "update/UpdateDetailDialog.h"
#include "update/UpdateNotifications.h"
#include "widgets/KavoraGlobalWindows.h"

namespace kavora {
namespace {

constexpr int kDatabaseSchemaVersion = 1;

// Lets a hook stay empty: calling an empty std::function directly would throw
// std::bad_function_call.
void call(const std::function<void()>& fn) {
    if (fn) fn();
}

// Notifications arrive on the poster's thread; everything here runs on the main thread.
void onMain(QPointer<AppDelegate> self, std::function<void(AppDelegate&)> fn) {
    // self is tested when the task runs, not when it is queued, so a delegate destroyed in between
    // turns the call into a no-op.
    auto run = [self, fn = std::move(fn)] {
        if (self) fn(*self);
    };
    // On the main thread fn finishes before the poster continues; from any other thread it is
    // queued and runs later.
    if (MainQueue::isCurrent())
        run();
    else
        MainQueue::async(std::move(run));
}

}  // namespace

AppDelegate::AppDelegate(StartupServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), window_(std::make_unique<MainWindow>()) {
    // Menu, status item and updater only have to call quit(); this connection adds the orderly end
    // to all of them.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { applicationWillTerminate(); });
}

AppDelegate::~AppDelegate() {
    // this is the key under which addListen registered, so one call drops all those observers.
    // Tasks already queued are covered by the QPointer in onMain.
    NotificationCenter::defaultCenter().removeObserver(this);
}

bool AppDelegate::applicationWillFinishLaunching() {
    if (services_.installPlatform) services_.installPlatform();
    if (services_.acquireInstanceLock && !services_.acquireInstanceLock()) {
        KVLogInfo("another instance of {} runs: this one ends", kBundleIdentifier);
        if (services_.reopenRunningInstance && services_.reopenRunningInstance())
            KVLogInfo("the running instance shows its window");
        applicationWillTerminate();
        return false;
    }
    // Starting the application again while it runs is how a user re-opens it here.
    if (services_.listenForReopen)
        reopenListener_ = services_.listenForReopen([this] { applicationShouldHandleReopen(); });

    // There are no per-application privacy grants to reset here; the reset counts as done, so
    // both permission prompts count as first prompts once.
    UserDefaults& defaults = UserDefaults::standard();
    if (!defaults.hasStoredValue(kKavoraFirstTimeInstallPkg)) {
        KVSysLog("runscriptRet = {}", "no privacy permissions to reset on this system");
        defaults.setString(kKavoraFirstTimeInstallPkg, kNotFirstTimeInstallPkg);
        defaults.setInteger(kRsAskFirstTime, 1);
        defaults.setInteger(kAxAskFirstTime, 1);
    }

    call(services_.startLocationService);
    return true;
}

void AppDelegate::applicationDidFinishLaunching() {
    migrationConfigWithNewVersion(kDatabaseSchemaVersion);
    markFirstStart();
    call(services_.initLogTool);
    KVLogInfo("{}", std::string(94, '*'));

    KavoraGlobal::setMacCpuChipBrand(services_.macCpuChipBrand ? services_.macCpuChipBrand()
                                                               : QStringLiteral("unknow"));

    if (services_.beginActivity) activity_ = services_.beginActivity();
    if (services_.watchSleep) sleepSource_ = services_.watchSleep();

    UserDefaults::standard().registerDefaults(
        {{QString::fromLatin1(kRsAskFirstTime), 1}, {QString::fromLatin1(kAxAskFirstTime), 1}});

    KavoraGlobal::setIsConnectByIp(false);
    KavoraGlobal::setIsConnectByPin(false);
    KavoraGlobal::setIsFirstSearchDevice(true);
    KavoraGlobal::setOnlyWindow(window_.get());
    KavoraGlobal::createDatabaseQueue();
    KavoraGlobal::createPingQueue();
    KavoraGlobal::createCaptureQueue();

    initMenus();
    initSatausItem();

    if (services_.makeScreens) showDeviceViewController_ = services_.makeScreens();
    setCwwifiClient();

    if (showDeviceViewController_) {
        window_->showScreen(showDeviceViewController_->listView());
        QWidget* search = showDeviceViewController_->searchView();
        window_->showScreen(search);
        KavoraGlobal::setSearchView(search);
    }
    KVLogInfo("<applicationDidFinishLaunching no ssid> change view");

    UserDefaults& defaults = UserDefaults::standard();
    if (defaults.hasStoredValue(kKavoraMacClientName))
        defaults.setString(kKavoraClientFirstTimeInstall, kNotFirstTimeInstall);
    else
        senderNamePrompt().showFirstStartPrompt();

    // To the front, but the sender-name window (or whatever the user works in) keeps the focus.
    window_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window_->show();
    window_->raise();
    window_->setAttribute(Qt::WA_ShowWithoutActivating, false);

    addListen();

    receiverService_ = std::make_unique<ReceiverService>(services_.receiverService);
    receiverService_->startAirPlayRaopServicePack();

    UpdateNotificationReceived();

    const QString language = QLocale::system().uiLanguages().value(0);
    KVLogInfo("Language : {}", language);
    KavoraGlobal::setLanguage(language);

    QTimer::singleShot(Timings::current().locationTipDelay, this,
                       [this] { call(services_.checkLocationTips); });

    if (services_.byomManager) {
        byomManager_ = &services_.byomManager();
        receiverService_->setByomManager(byomManager_);
    }
    launched_ = true;
}

void AppDelegate::migrationConfigWithNewVersion(int schemaVersion) {
    if (services_.migrationConfigWithNewVersion)
        services_.migrationConfigWithNewVersion(schemaVersion);
}

void AppDelegate::initMenus() {
    AppMenu::Actions actions;
    // Left empty when there is no About window; the menu item then does nothing, as AppMenu skips
    // empty actions.
    if (services_.aboutWindow) actions.about = [this] { services_.aboutWindow().showWindow(); };
    actions.deviceName = [this] { deviceNameClickAction(); };
    actions.getLogs = [this] { call(services_.collectLogs); };
    actions.quit = [] { QCoreApplication::quit(); };
    // Owned through the QObject parent, so the plain pointer needs no delete. The constructor
    // creates the items, and initMenus gives them titles and states.
    appMenu_ = new AppMenu(window_->menuBar(), std::move(actions), this);
    appMenu_->initMenus();
}

void AppDelegate::initSatausItem() {
    statusMenu_ = std::make_unique<QMenu>();
    QAction* version = statusMenu_->addAction(QStringLiteral("%1:v%2").arg(
        QString::fromLatin1(kBundleName), QString::fromLatin1(kShortVersion)));
    // Disabled, so the version line serves as a label and cannot be chosen.
    version->setEnabled(false);
    statusMenu_->addAction(localizedString(QStringLiteral("Show")), this,
                           [this] { showMainWindow(); });
    QAction* quit = statusMenu_->addAction(localizedString(QStringLiteral("Quit")), this,
                                           [this] { appQuit(); });
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // Lends the menu, which statusMenu_ still owns. This comes before the connect, which needs the
    // item that statusItem() returns.
    KavoraGlobal::initStatusItem(statusMenu_.get());
    connect(KavoraGlobal::statusItem(), &StatusItem::clicked, this,
            [this] { applicationShouldHandleReopen(); });
}

void AppDelegate::setCwwifiClient() {
    if (!showDeviceViewController_ || !services_.startWifiMonitoring) return;
    const QPointer<AppDelegate> self(this);
    // The monitor may call back at any later time, so both the delegate and its screens are tested
    // on each call.
    auto toListScreen = [self](const QString& interfaceName) {
        if (self && self->showDeviceViewController_)
            self->showDeviceViewController_->ssidDidChangeForWiFiInterfaceWithName(interfaceName);
    };
    // An empty optional means that monitoring started; a value is the error text, which is logged
    // while the launch continues.
    if (const std::optional<QString> error = services_.startWifiMonitoring(toListScreen))
        KVSysLog("error : {}", *error);
}

// Creates the prompt on first use and keeps it. If the hook is empty or yields null, a NoPrompt
// that ignores both calls is stored instead, so callers always get a usable reference and the hook
// is not asked again.
SenderNamePrompt& AppDelegate::senderNamePrompt() {
    if (!modifyDeviceNameWindowController_) {
        if (services_.makeSenderNamePrompt)
            modifyDeviceNameWindowController_ = services_.makeSenderNamePrompt();
        if (!modifyDeviceNameWindowController_) {
            struct NoPrompt final : SenderNamePrompt {
                void showFirstStartPrompt() override {}
                void showToEdit(const QString&) override {}
            };
            modifyDeviceNameWindowController_ = std::make_unique<NoPrompt>();
        }
    }
    return *modifyDeviceNameWindowController_;
}

void AppDelegate::deviceNameClickAction() {
    senderNamePrompt().showToEdit(UserDefaults::standard().stringForKey(kKavoraMacClientName));
}

void AppDelegate::addListen() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const QPointer<AppDelegate> self(this);
    center.addObserver(QString::fromLatin1(kCastRequestSetChange), this,
                       [self](const Notification&) {
                           onMain(self, [](AppDelegate& d) { d.appMenu_->castRequestSetChange(); });
                       });
    center.addObserver(
        QString::fromLatin1(kMaintainAspectRatioSetChange), this, [self](const Notification&) {
            onMain(self, [](AppDelegate& d) { d.appMenu_->maintainAspectRatioSetChange(); });
        });
    // The text is copied out of the notification before the thread switch, because the reference n
    // need not be valid once the observer has returned.
    center.addObserver(
        QString::fromLatin1(kAppPopUpdateDialog), this, [self](const Notification& n) {
            onMain(self, [text = n.object.toString()](AppDelegate& d) { d.popUpdateDialog(text); });
        });
    center.addObserver(
        QString::fromLatin1(kAppKavoraStartUpdate), this,
        [self](const Notification&) { onMain(self, [](AppDelegate& d) { d.StartUpdate(); }); });
    center.addObserver(
        QString::fromLatin1(kTerminateSelfForUpdate), this,
        [self](const Notification&) { onMain(self, [](AppDelegate& d) { d.terminateSelf(); }); });
}

// Creates the update controller on first use; StartUpdate does the same, so whichever runs first
// supplies the one both share.
void AppDelegate::UpdateNotificationReceived() {
    if (!updateController_ && services_.makeUpdateController)
        updateController_ = services_.makeUpdateController();
    if (updateController_) updateController_->getSoftwareUpdate(0);
}

void AppDelegate::popUpdateDialog(const QString& updateText) {
    const double closedAt = UserDefaults::standard().doubleForKey(kReqUpdateTimeRemain);
    const double now = services_.now ? services_.now() : 0;
    const double since = now - closedAt;
    if (updateDialogStaysAway(now, closedAt)) {
        KVLogInfo("Request update time remain:{:f}", since);
        return;
    }
    if (!updateDialog_ && services_.makeUpdateDialog) updateDialog_ = services_.makeUpdateDialog();
    if (!updateDialog_) return;
    if (QWidget* window = updateDialog_->window()) window->update();
    updateDialog_->showWindow(0);
    updateDialog_->setUpdateDetails(updateText);
    if (QWidget* window = updateDialog_->window()) {
        if (const QScreen* screen = window->screen()) {
            const QRect area = screen->geometry();
            window->move(area.x() + area.width() / 2 - window->width() / 2,
                         area.y() + area.height() / 2 - window->height() / 2);
        }
    }
}

void AppDelegate::StartUpdate() {
    if (!updateController_ && services_.makeUpdateController)
        updateController_ = services_.makeUpdateController();
    if (updateController_) updateController_->UpdateSoftware();
}

bool AppDelegate::applicationShouldHandleReopen() {
    showMainWindow();
    return true;
}

void AppDelegate::showMainWindow() {
    // show() alone leaves a minimized window minimized, so its normal state is restored first.
    if (window_->isMinimized()) window_->showNormal();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

// Acts only while casting; otherwise the user's current output device is left alone.
void AppDelegate::restoreAudioOutputWhileCasting() {
    if (KavoraGlobal::getIsCasting() && services_.setDefaultAudioOutput)
        services_.setDefaultAudioOutput(KavoraGlobal::getDefaultAudioId());
}

void AppDelegate::appQuit() {
    restoreAudioOutputWhileCasting();
    QCoreApplication::quit();
}

// Needs no audio step of its own: quitting leads to applicationWillTerminate, which restores the
// output.
void AppDelegate::terminateSelf() {
    QCoreApplication::quit();
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_) return;
    // Set before any other work, because the nested event loop below can deliver events that lead
    // back here.
    terminated_ = true;
    // Read before the stop notification is posted, since its observers may reset these flags.
    const bool sessionRan = KavoraGlobal::getIsConnecting() || KavoraGlobal::getIsCasting();
    restoreAudioOutputWhileCasting();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kStopBeforeAppWillExit));
    if (launched_ && sessionRan) {
        // The session's TEARDOWN and stop commands go out from the event loop.
        QEventLoop flush;
        // Nothing here ends the wait early, so quitting after a session takes the full
        // quitFlushWait.
        QTimer::singleShot(Timings::current().quitFlushWait, &flush, &QEventLoop::quit);
        flush.exec();
    }
    KVLogInfo("application terminates");
}

}  // namespace kavora
