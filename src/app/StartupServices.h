#pragma once
// Everything AppDelegate calls of its neighbours, as factories and callbacks. defaults() wires
// the real subsystems over the platform's implementations (DefaultServices.cpp); tests hand in
// fakes that record the start order.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/DeviceScreens.h"
#include "app/PlatformServices.h"
#include "app/ReceiverService.h"
#include "app/SenderNamePrompt.h"
#include "platform/IdleInhibitor.h"
#include "platform/SleepSource.h"

namespace kavora {

class AboutWindowController;
class BYOMManager;
class UpdateController;
class UpdateDetailDialog;

struct StartupServices {
    // Before anything else: the platform's process-wide implementations to their users.
    std::function<void()> installPlatform;
    // True when this process is the only running instance (it then keeps the lock).
    std::function<bool()> acquireInstanceLock;
    // With the lock: every later start of the application calls onReopen while the returned
    // listener lives (none when it cannot listen). Without it: asks the instance that holds it to
    // show its window (false when it did not answer).
    std::function<std::unique_ptr<QObject>(std::function<void()> onReopen)> listenForReopen;
    std::function<bool()> reopenRunningInstance;
    // The location service (KVLocationServer::getInstance), and its start-up tip.
    std::function<void()> startLocationService;
    std::function<void()> checkLocationTips;
    // Configures the object database for the schema version and opens it; its migration runs
    // before anything else touches the database. A database that cannot be opened is logged
    // and replaced by one in memory there: start-up goes on either way.
    std::function<void(int schemaVersion)> migrationConfigWithNewVersion;
    std::function<void()> initLogTool;
    // "Apple", "Intel" or "unknow": the CPU's maker, which selects the capture path.
    std::function<QString()> macCpuChipBrand;
    // The user activity for the life of the process: an idle inhibitor; none where the machine
    // has none (the reason goes to the log).
    std::function<std::unique_ptr<IdleInhibitor>()> beginActivity;
    // Posts kSystemWillSleep and kSystemDidWake for the life of the returned source; none (the
    // reason logged once) where the machine tells nothing of its sleep.
    std::function<std::unique_ptr<SleepSource>()> watchSleep;
    // The device-list and search screens.
    std::function<std::unique_ptr<DeviceScreens>()> makeScreens;
    // Starts monitoring the network and its name; every change is told to onChange (the list
    // screen, the Wi-Fi client's delegate). The error text when it cannot start.
    std::function<std::optional<QString>(
        std::function<void(const QString& interfaceName)> onChange)>
        startWifiMonitoring;
    std::function<std::unique_ptr<SenderNamePrompt>()> makeSenderNamePrompt;
    ReceiverServiceSeams receiverService;
    std::function<std::unique_ptr<UpdateController>()> makeUpdateController;
    std::function<std::unique_ptr<UpdateDetailDialog>()> makeUpdateDialog;
    std::function<AboutWindowController&()> aboutWindow;
    std::function<BYOMManager&()> byomManager;
    // audio_set_default_output: the saved output (a sink name) becomes the default again.
    std::function<void(const QString& sinkName)> setDefaultAudioOutput;
    // The log menu item: old archives removed, the log folder zipped.
    std::function<void()> collectLogs;
    // Seconds since 1970.
    std::function<double()> now;

    static StartupServices defaults(
        const PlatformServices& platform = PlatformServices::linuxDesktop());
};

}  // namespace kavora
