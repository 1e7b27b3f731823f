#pragma once
// The application's start-up, its reaction to re-opening, and its orderly end. Every quit path
// (the menus, a signal, the updater, a second instance) ends in applicationWillTerminate.
#include <QObject>
#include <QString>
#include <memory>

#include "app/StartupServices.h"

class QMenu;

namespace kavora {

class AppMenu;
class BYOMManager;
class IdleInhibitor;
class SleepSource;
class MainWindow;
class ReceiverService;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(StartupServices services, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Single instance, first-start markers, location service. False when another instance
    // runs: this one has run its termination path and ends with exit code 0.
    bool applicationWillFinishLaunching();
    // Everything long-lived, in its fixed order.
    void applicationDidFinishLaunching();
    // Clicking the status icon or starting the application again: shows the main window; always
    // true.
    bool applicationShouldHandleReopen();
    // Makes the main window key and brings it to the front.
    void showMainWindow();
    // Restores the audio output while casting, posts "stopBeforeAppWillExit", and lets pending
    // stop commands flush for Timings::quitFlushWait while a session ran. Runs once.
    void applicationWillTerminate();
    // The status menu's "Quit": restores the audio output while casting, then quits.
    void appQuit();
    // "TerminateSelfForUpdate".
    void terminateSelf();

    void migrationConfigWithNewVersion(int schemaVersion);
    void initMenus();
    void initSatausItem();
    void setCwwifiClient();
    void addListen();
    void UpdateNotificationReceived();
    // "app_popUpdateDialog": shows the update dialog unless it was closed without updating less
    // than 259200 s ago.
    void popUpdateDialog(const QString& updateText);
    void StartUpdate();

    MainWindow* window() const { return window_.get(); }
    AppMenu* appMenu() const { return appMenu_; }
    QMenu* statusMenu() const { return statusMenu_.get(); }
    ReceiverService* receiverService() const { return receiverService_.get(); }

private:
    void restoreAudioOutputWhileCasting();
    SenderNamePrompt& senderNamePrompt();
    void deviceNameClickAction();

    StartupServices services_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<QObject> reopenListener_;
    std::unique_ptr<QMenu> statusMenu_;
    AppMenu* appMenu_ = nullptr;
    std::unique_ptr<DeviceScreens> showDeviceViewController_;
    std::unique_ptr<SenderNamePrompt> modifyDeviceNameWindowController_;
    std::unique_ptr<IdleInhibitor> activity_;
    std::unique_ptr<SleepSource> sleepSource_;
    std::unique_ptr<ReceiverService> receiverService_;
    std::unique_ptr<UpdateController> updateController_;
    std::unique_ptr<UpdateDetailDialog> updateDialog_;
    BYOMManager* byomManager_ = nullptr;
    bool launched_ = false;
    bool terminated_ = false;
};

}  // namespace kavora
