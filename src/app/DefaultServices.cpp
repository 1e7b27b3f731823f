// The neighbours start-up uses in the real application.
#include <QDateTime>
#include <QPointer>

#include "app/InstanceLock.h"
#include "app/InstanceReopen.h"
#include "app/MainWindow.h"
#include "app/SessionScreenStarter.h"
#include "app/StartupServices.h"
#include "byom/BYOMManager.h"
#include "core/KVLocationServer.h"
#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "core/LogArchive.h"
#include "core/Logger.h"
#include "core/ReceiverDatabase.h"
#include "core/SystemInfo.h"
#include "core/WifiClient.h"
#include "discovery/ConnectHandshake.h"
#include "discovery/DeviceListScreens.h"
#include "discovery/SearchDeviceViewController.h"
#include "discovery/SharedConnectWindows.h"
#include "discovery/ShowDeviceViewController.h"
#include "mirroring/AudioOutputSwitcher.h"
#include "platform/NotificationCenter.h"
#include "preview/H264Decoder.h"
#include "preview/KVCAudioStreamPlayer.h"
#include "update/AboutWindowController.h"
#include "update/UpdateController.h"
#include "update/UpdateDetailDialog.h"
#include "widgets/KavoraGlobalWindows.h"
#include "widgets/LocationTipsWinController.h"
#include "widgets/ModifyDeviceNameWindowController.h"
#include "widgets/OtherTipWindowController.h"
#include "widgets/SettingsMenu.h"

namespace kavora {
namespace {

// The log items of the menus: older archives of the application's log removed (the receiver's
// stay), then the log folder revealed and zipped.
void collectAppLogs() {
    // The same folder initLogTool below is given through appCachePath, so the archive holds the
    // log being written. Change both together.
    const QString folder = KavoraGlobal::appCachePath();
    KavoraGlobal::deleteZipFilesInLogDirectory(folder, false);
    KavoraGlobal::CreateZipLogHooks hooks;
    // A desktop without a folder handler shows nothing: the archive's path is shown instead.
    hooks.showArchive = [](const QString& archive) {
        OtherTipWindowController::sharedOtherTipWindow()->creatOtherTipWindow(
            localizedFormat(QStringLiteral("LogArchive_SavedAt"), {archive}),
            localizedString(QStringLiteral("ConfirmButton")), QStringLiteral("logArchiveSaved"));
    };
    KavoraGlobal::createZipLog(folder, hooks);
}

// The handshakes behind the two screens: the shared connect windows, and the session screen for
// a confirmed connection.
void connectScreens(DeviceListScreens& screens, SessionScreenStarter& sessions) {
    // Both handshakes keep a plain pointer to this one object, so it is static: it is built on the
    // first call and lasts until the process ends, longer than any handshake.
    static SharedConnectWindows windows;
    ShowDeviceViewController* list = screens.list();
    ConnectHandshakeSeams listSeams;
    listSeams.windows = &windows;
    listSeams.screen = list;
    listSeams.sessions = &sessions;
    listSeams.handOver = list;
    // The main window owns the list as a page, so the list can be gone when this callback runs.
    // The QPointer then reads as null and the lookup answers with an empty DevicePtr instead of
    // touching a deleted screen.
    listSeams.discoveredDevice =
        [list = QPointer<ShowDeviceViewController>(list)](const QString& address) {
            return list ? list->deviceList().tryGetFeatureFromDeviceList(address) : DevicePtr();
        };
    // Only the windows and the screen are set here. The sessions, the hand-over target and the
    // device lookup are given to the list handshake alone, which is linked to this one below.
    ConnectHandshakeSeams searchSeams;
    searchSeams.windows = &windows;
    searchSeams.screen = screens.search();
    auto listHandshake =
        std::make_unique<ConnectHandshake>(HandshakeScreenKind::DeviceList, listSeams);
    auto searchHandshake =
        std::make_unique<ConnectHandshake>(HandshakeScreenKind::Search, searchSeams);
    // Must come before the moves on the next line, which leave searchHandshake empty. The plain
    // pointer stays valid afterwards, because moving a unique_ptr does not move the object it
    // owns.
    listHandshake->setSearchHandshake(searchHandshake.get());
    screens.setConnectors(std::move(listHandshake), std::move(searchHandshake));
}

// The device-list and search screens as pages of the main window.
class MainWindowScreens final : public DeviceScreens {
public:
    // The handshakes receive the address of sessions_, so the object has to stay where it was
    // built; makeScreens creates it on the heap for that reason too.
    explicit MainWindowScreens(SessionServices sessionServices)
        : sessions_(std::move(sessionServices)) {
        // Precondition: getOnlyWindow already returns the MainWindow, because the pages are placed
        // into its screens() below. Creating the screens therefore comes after creating the
        // window.
        auto* window = qobject_cast<MainWindow*>(KavoraGlobal::getOnlyWindow());
        DeviceListScreens::Options options;
        options.menuActions.about = [] {
            AboutWindowController::sharedInteractionTipWindow().showWindow();
        };
        options.menuActions.deviceName = [] {
            ModifyDeviceNameWindowController::sharedInteractionTipWindow()->showForDeviceNameItem();
        };
        options.menuActions.log = collectAppLogs;
        screens_ = std::make_unique<DeviceListScreens>(window->screens(), std::move(options));
        // Needs screens_ filled first, since it takes the list and search screens from it and
        // gives the finished handshakes back to it.
        connectScreens(*screens_, sessions_);
    }
    QWidget* listView() override { return screens_->list(); }
    QWidget* searchView() override { return screens_->search(); }
    void ssidDidChangeForWiFiInterfaceWithName(const QString& interfaceName) override {
        if (ShowDeviceViewController* list = screens_->list())
            list->ssidDidChangeForWiFiInterfaceWithName(interfaceName);
    }

private:
    SessionScreenStarter sessions_;  // outlives the screens' handshakes
    std::unique_ptr<DeviceListScreens> screens_;
};

// The receiver service's view of the host-preview decoder and player.
class H264DecoderAdapter final : public PreviewDecoder {
public:
    // Held as a shared_ptr so that publish can pass on this same decoder, not a second one. Until
    // publish is called, KavoraGlobal does not learn of it from here.
    explicit H264DecoderAdapter(MakeVideoDecoder makeSession)
        : decoder_(std::make_shared<H264Decoder>(std::move(makeSession))) {}
    void decodeFrameData(const std::uint8_t* data, std::uint32_t length, int firstFrameFlag,
                         const QString& senderIp) override {
        decoder_->decodeFrameData(data, static_cast<std::int32_t>(length), firstFrameFlag,
                                  senderIp);
    }
    void exitPreviewForAbnormalBySelf() override { decoder_->exitPreviewForAbnormalBySelf(); }
    void publish() override { KavoraGlobal::setH264Decoder(decoder_); }

private:
    std::shared_ptr<H264Decoder> decoder_;
};

class StreamPlayerAdapter final : public PreviewAudioPlayer {
public:
    // The format is fixed for the life of the player, so another format needs another adapter. The
    // sample rate loses any fraction: 44100.0 becomes 44100, and 22050.5 would become 22050.
    StreamPlayerAdapter(const PcmFormat& f, const MakePcmOutputQueue& makeOutput)
        : player_(static_cast<std::int64_t>(f.sampleRate), f.formatID, f.formatFlags,
                  f.channelsPerFrame, f.bitsPerChannel, f.framesPerPacket, makeOutput) {}
    void play(const QByteArray& pcm) override { player_.play(pcm); }
    void stop() override { player_.stop(); }

private:
    KVCAudioStreamPlayer player_;
};

// The shared sender-name window; it reads the stored name itself.
class SenderNameWindowPrompt final : public SenderNamePrompt {
public:
    void showFirstStartPrompt() override {
        ModifyDeviceNameWindowController::sharedInteractionTipWindow()->showForFirstStart();
    }
    void showToEdit(const QString&) override {
        ModifyDeviceNameWindowController::sharedInteractionTipWindow()->showForDeviceNameItem();
    }
};

}  // namespace

// Mostly stores closures that do their work when start-up calls them, so the order of the
// assignments here is not the order of start-up. What they need of platform is copied into them,
// so the argument need not outlive this call.
StartupServices StartupServices::defaults(const PlatformServices& platform) {
    StartupServices s;
    s.installPlatform = [platform] { platform.install(); };
    s.acquireInstanceLock = [] {
        // Static, so the lock is kept after the lambda returns and until the process ends. A plain
        // local would be destroyed on return, and a second instance could then start.
        static InstanceLock lock;
        return lock.tryAcquire();
    };
    s.listenForReopen = [](std::function<void()> onReopen) -> std::unique_ptr<QObject> {
        auto listener = std::make_unique<ReopenListener>();
        // A listener that failed to listen is dropped and null is returned. On success the caller
        // owns it, and destroying it ends the listening.
        if (!listener->listen(std::move(onReopen))) return nullptr;
        return listener;
    };
    s.reopenRunningInstance = [] { return askRunningInstanceToReopen(); };
    // On this system location is always granted: the service reports it and the tip stays hidden.
    s.startLocationService = [] { KVLocationServer::getInstance(); };
    s.checkLocationTips = [] { LocationTipsWinController::checkLocationTips(); };
    s.migrationConfigWithNewVersion = [](int version) {
        ReceiverDatabase::configureDefault(version);
    };
    s.initLogTool = [] { log::initLogTool(log::logOptions(KavoraGlobal::appCachePath())); };
    s.macCpuChipBrand = KavoraGlobal::readMacCpuChipBrand;
    s.beginActivity = [begin = platform.beginIdleInhibitor] {
        // Stands in the warning when the platform offers no inhibitor at all, since begin is then
        // empty and never called. A begin that fails can put its own reason here. Either way the
        // caller gets null, not an exception from calling an empty function.
        QString error = QStringLiteral("none on this machine");
        std::unique_ptr<IdleInhibitor> inhibitor = begin ? begin(&error) : nullptr;
        if (!inhibitor)
            KVLogWarn("no idle inhibitor ({}): the machine may sleep while idle", error);
        return inhibitor;
    };
    s.watchSleep = [watch = platform.watchSleep]() -> std::unique_ptr<SleepSource> {
        QString error = QStringLiteral("none on this machine");
        // Same pattern as beginActivity: an empty watch gives null and a warning with the preset
        // text. Otherwise the callback turns true into kSystemWillSleep and false into
        // kSystemDidWake for whoever observes the notification centre.
        std::unique_ptr<SleepSource> source =
            watch ? watch(
                        [](bool sleeping) {
                            NotificationCenter::defaultCenter().post(
                                QString::fromLatin1(sleeping ? kSystemWillSleep : kSystemDidWake));
                        },
                        &error)
                  : nullptr;
        if (!source)
            KVLogWarn(
                "no notice of system sleep ({}): a cast is not stopped when the machine "
                "sleeps",
                error);
        return source;
    };
    SessionServices sessions;
    sessions.castDesktop = platform.cast;
    sessions.makePingClient = platform.makeIcmpEchoClient;
    // The services are captured by value, so each call builds screens with their own copy.
    s.makeScreens = [sessions] { return std::make_unique<MainWindowScreens>(sessions); };
    s.startWifiMonitoring = [](std::function<void(const QString&)> onChange) {
        WifiClient& client = WifiClient::sharedWiFiClient();
        // Connected before monitoring starts, so a change reported at once is not missed. The
        // client is its own context object, so the connection lasts as long as the shared client,
        // and a second call would add a second connection and report each change twice.
        QObject::connect(&client, &WifiClient::ssidDidChangeForWiFiInterfaceWithName, &client,
                         std::move(onChange));
        client.startMonitoringEvent();
        // Always the empty optional: this implementation has no text to hand back.
        return std::optional<QString>();
    };
    s.makeSenderNamePrompt = [] { return std::make_unique<SenderNameWindowPrompt>(); };
    // Each call makes a new decoder with a copy of the same session factory.
    s.receiverService.makeDecoder = [makeSession = platform.makeVideoDecoder] {
        return std::make_shared<H264DecoderAdapter>(makeSession);
    };
    s.receiverService.makeAudioPlayer = [makeOutput =
                                             platform.makePcmOutputQueue](const PcmFormat& format) {
        return std::make_unique<StreamPlayerAdapter>(format, makeOutput);
    };
    s.receiverService.service = RaopServiceApi::real();
    // The qualification is needed: inside this member function the plain name would find the field
    // makeUpdateController of StartupServices, not the free function.
    s.makeUpdateController = [] { return kavora::makeUpdateController(); };
    s.makeUpdateDialog = [] { return makeUpdateDetailDialog(); };
    // The reference return type is spelled out because a lambda would otherwise deduce a value and
    // try to copy the shared window. The same holds for byomManager below.
    s.aboutWindow = []() -> AboutWindowController& {
        return AboutWindowController::sharedInteractionTipWindow();
    };
    s.byomManager = []() -> BYOMManager& { return BYOMManager::getInstance(); };
    s.setDefaultAudioOutput = audio_set_default_output;
    s.collectLogs = collectAppLogs;
    // Seconds with the milliseconds as fraction: 1500 ms gives 1.5, where dividing by an integer
    // 1000 would give 1. This is wall-clock time, so it can jump when the system clock is set.
    s.now = [] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; };
    return s;
}

}  // namespace kavora
