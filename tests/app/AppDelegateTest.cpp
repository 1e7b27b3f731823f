// Start-up, the notifications the delegate observes, and the termination path, through fakes
// of every neighbour.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QThread>
#include <QWidget>
#include <thread>

#include "Fakes.h"
#include "app/AppDelegate.h"
#include "app/AppMenu.h"
#include "app/MainWindow.h"
#include "app/StatusItem.h"
#include "core/AppNotifications.h"
#include "core/KavoraGlobal.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "core/settings.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"
#include "update/AboutWindowController.h"
#include "update/UpdateController.h"
#include "update/UpdateDetailDialog.h"
#include "update/UpdateNotifications.h"
#include "widgets/KavoraGlobalWindows.h"

namespace kavora {
namespace {

using test::Journal;

QString yes(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// Reads the preference at the moment of the call, so a journal line that embeds it shows which
// value was already stored when that start-up step ran.
QString stored(const char* key) {
    return UserDefaults::standard().stringForKey(QString::fromLatin1(key));
}

// Stands in for the updater: calls only leave a journal entry, with the fromType they were given,
// so tests can tell the request made at launch from a later start of the update.
class RecordingUpdateController final : public UpdateController {
public:
    explicit RecordingUpdateController(Journal& journal) : journal_(journal) {}
    void getSoftwareUpdate(int fromType) override {
        journal_.add(QStringLiteral("update.getSoftwareUpdate %1").arg(fromType));
    }
    void UpdateSoftware() override { journal_.add("update.UpdateSoftware"); }

private:
    Journal& journal_;
};

// Journals what the dialog is asked to show. It owns a real widget, so showWindow makes something
// visible and the pointer from window() is valid only as long as this object.
class RecordingUpdateDialog final : public UpdateDetailDialog {
public:
    explicit RecordingUpdateDialog(Journal& journal) : journal_(journal) {}
    void showWindow(int fromType) override {
        journal_.add(QStringLiteral("dialog.show %1").arg(fromType));
        window_.show();
    }
    void setUpdateDetails(const QString& text) override { journal_.add("dialog.details " + text); }
    QWidget* window() override { return &window_; }

private:
    Journal& journal_;
    QWidget window_;
};

class RecordingAbout final : public AboutWindowController {
public:
    explicit RecordingAbout(Journal& journal) : journal_(journal) {}
    void showWindow() override { journal_.add("about.show"); }

private:
    Journal& journal_;
};

// Runs a real AppDelegate whose neighbours are all replaced through StartupServices. The fakes
// write to one shared journal, so a test can compare the order of calls across neighbours, not
// just whether each call happened.
class AppDelegateTest : public ::testing::Test {
protected:
    // The preferences, KavoraGlobal and the timings are process-wide, so each test starts by
    // clearing what an earlier one may have left. Without the removals a test that expects a first
    // start could find the markers of a previous launch.
    void SetUp() override {
        for (const char* key :
             {kKavoraMacClientName, kKavoraMacClientAutoAccept, kKavoraClientFirstTimeInstall,
              kKavoraFirstTimeInstallPkg, kRsAskFirstTime, kAxAskFirstTime, kKeepScreenRatioKey,
              kReqUpdateTimeRemain})
            UserDefaults::standard().removeObjectForKey(QString::fromLatin1(key));
        KavoraGlobal::resetForTesting();
        Timings::current().portCheckDelay = 600000;  // the port check has tests of its own
        Timings::current().locationTipDelay = 10;
        // Must stay well above the delay of 30 that the termination test uses for its late entry,
        // or the quit would stop waiting before that entry is written.
        Timings::current().quitFlushWait = 400;
    }
    // The delegate goes first, while the queues and the global state it was started with still
    // exist. Timings and ports are put back last, so the shortened values do not reach other
    // tests.
    void TearDown() override {
        delegate.reset();
        KavoraGlobal::releaseQueues();
        KavoraGlobal::resetForTesting();
        Timings::reset();
        NetworkPorts::reset();
    }

    // The lambdas capture the fixture and run later, during launch or a test, so they read members
    // such as onlyInstance, now and fakeScreens as they are at the call. A test may therefore
    // change these after the services were handed over.
    StartupServices services() {
        StartupServices s;
        s.acquireInstanceLock = [this] {
            journal.add("instanceLock");
            return onlyInstance;
        };
        // The marker goes into the entry to show that it is stored before the location service
        // starts.
        s.startLocationService = [this] {
            journal.add("locationService privacyMarker=" + stored(kKavoraFirstTimeInstallPkg));
        };
        s.checkLocationTips = [this] { journal.add("checkLocationTips"); };
        s.migrationConfigWithNewVersion = [this](int version) {
            journal.add(QStringLiteral("migrate %1 firstStart=%2")
                            .arg(version)
                            .arg(stored(kKavoraClientFirstTimeInstall)));
        };
        s.initLogTool = [this] {
            journal.add("initLogTool firstStart=" + stored(kKavoraClientFirstTimeInstall));
        };
        s.macCpuChipBrand = [this] {
            journal.add("cpuBrand");
            return QStringLiteral("Intel");
        };
        // Hands back a null inhibitor, so the start must go on without one.
        s.beginActivity = [this] {
            journal.add("beginActivity");
            return std::unique_ptr<IdleInhibitor>();
        };
        s.makeScreens = [this] {
            // Menus, status item, process-wide state and queues come before the screens.
            journal.add(
                QStringLiteral("makeScreens menus=%1 statusItem=%2 window=%3 queues=%4 "
                               "firstSearch=%5")
                    .arg(yes(delegate->appMenu() &&
                             !delegate->appMenu()->items().quit->text().isEmpty()))
                    .arg(yes(KavoraGlobal::statusItem() != nullptr))
                    .arg(yes(KavoraGlobal::getOnlyWindow() == delegate->window()))
                    .arg(yes(KavoraGlobal::getDatabaseQueue() && KavoraGlobal::getPingQueue() &&
                             KavoraGlobal::getCaptureQueue()))
                    .arg(yes(KavoraGlobal::getIsFirstSearchDevice())));
            // Ownership moves to the caller; the plain pointer is kept so that later steps and
            // tests can look at the screens. It is valid only while the caller keeps them.
            auto screens = std::make_unique<test::FakeScreens>(journal);
            fakeScreens = screens.get();
            return screens;
        };
        // Keeps the callback so that a test can play a network change by calling wifiChanged
        // itself. The returned text reports a failure: the start is expected to log it as an error
        // and carry on with the remaining steps.
        s.startWifiMonitoring = [this](std::function<void(const QString&)> onChange) {
            journal.add("wifi screensMade=" + yes(fakeScreens != nullptr));
            wifiChanged = std::move(onChange);
            return std::optional<QString>("NetworkManager is not running");
        };
        s.makeSenderNamePrompt = [this] {
            // Being local to a member function, this class may use the fixture's protected
            // members. It holds a plain pointer to the fixture, which outlives the delegate and so
            // the prompt.
            struct Prompt final : SenderNamePrompt {
                AppDelegateTest* test;
                explicit Prompt(AppDelegateTest* t) : test(t) {}
                void showFirstStartPrompt() override {
                    // Records that the search screen is already the window's content while the
                    // window itself is still hidden: on a first start the prompt comes before the
                    // window is shown.
                    test->journal.add(
                        QStringLiteral("senderName.firstStart content=%1 windowVisible=%2")
                            .arg(yes(test->delegate->window()->currentScreen() ==
                                     test->fakeScreens->search))
                            .arg(yes(test->delegate->window()->isVisible())));
                }
                void showToEdit(const QString& name) override {
                    test->journal.add("senderName.edit " + name);
                }
            };
            return std::make_unique<Prompt>(this);
        };
        s.receiverService.service = raop.api();
        // Made only after the delegate observes the cast request setting and the window is
        // visible; the entry records both, so moving either step behind the receiver's start
        // changes the expected text.
        s.receiverService.makeDecoder = [this] {
            journal.add(QStringLiteral("makeDecoder listening=%1 windowVisible=%2")
                            .arg(yes(NotificationCenter::defaultCenter().observerCount(
                                         kCastRequestSetChange) > 0))
                            .arg(yes(delegate->window()->isVisible())));
            return std::make_shared<test::FakeDecoder>(journal);
        };
        s.makeUpdateController = [this] {
            journal.add("update.make");
            return std::make_unique<RecordingUpdateController>(journal);
        };
        s.makeUpdateDialog = [this] {
            journal.add("dialog.make");
            return std::make_unique<RecordingUpdateDialog>(journal);
        };
        // The return type is spelled out because a deduced one would drop the reference and try to
        // return a copy. The fixture keeps the object, so the delegate only borrows it.
        s.aboutWindow = [this]() -> AboutWindowController& { return about; };
        s.byomManager = [this]() -> BYOMManager& {
            journal.add("byomManager language=" + yes(!KavoraGlobal::getLanguage().isEmpty()));
            return byom;
        };
        s.setDefaultAudioOutput = [this](const QString& sink) {
            journal.add("audio.setDefault " + sink);
        };
        s.collectLogs = [this] { journal.add("collectLogs"); };
        // The clock stands still unless a test changes now, which makes the limits in the update
        // dialog test exact to the second.
        s.now = [this] { return now; };
        return s;
    }

    // Takes the delegate through both launch steps and waits for the location check, the last
    // entry of the start. Tests can then clear the journal without a late start-up entry turning
    // up in it. It returns void because the ASSERT macros leave a function without a value.
    void launch() {
        delegate = std::make_unique<AppDelegate>(services());
        ASSERT_TRUE(delegate->applicationWillFinishLaunching());
        delegate->applicationDidFinishLaunching();
        // The last step runs a moment later.
        ASSERT_TRUE(
            test::waitUntil([&] { return journal.entries().contains("checkLocationTips"); }));
    }

    // Matches a whole log line, not a part of one.
    bool logged(const QString& line) const { return logs.lines().contains(line); }

    // Member order matters: the fakes take a reference to the journal, so it is constructed before
    // them, and the delegate is declared last, so it is destroyed before the things its services
    // point to.
    Journal journal;
    test::FakeRaopService raop{journal};
    test::FakeBYOMManager byom{journal};
    RecordingAbout about{journal};
    test::FakeScreens* fakeScreens = nullptr;
    std::function<void(const QString&)> wifiChanged;
    bool onlyInstance = true;
    double now = 1700000000;
    test::LogCapture logs;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, StartsEveryPartInItsOrder) {
    launch();
    // The values inside the entries pin down writes that have no entry of their own. For example,
    // firstStart is still blank at the migration and set when the log tool starts, so the marker
    // is written between those two steps.
    const QStringList expected = {
        // before launch finishes
        "instanceLock",
        "locationService privacyMarker=NotFirstTimeInstallPkg",
        // after
        "migrate 1 firstStart=",
        "initLogTool firstStart=isFirstTimeInstall",
        "cpuBrand",
        "beginActivity",
        "makeScreens menus=yes statusItem=yes window=yes queues=yes firstSearch=yes",
        "wifi screensMade=yes",
        "screens.listView",
        "screens.searchView",
        "senderName.firstStart content=yes windowVisible=no",
        "makeDecoder listening=yes windowVisible=yes",
        "service.init",
        "service.start",
        "decoder.publish",
        "update.make",
        "update.getSoftwareUpdate 0",
        "byomManager language=yes",
        "checkLocationTips",
    };
    // Compares the complete list, so an added, missing or moved step fails here. A new start-up
    // step needs its place in expected.
    EXPECT_EQ(journal.entries(), expected);

    EXPECT_EQ(KavoraGlobal::getMacCpuChipBrand(), "Intel");
    EXPECT_EQ(KavoraGlobal::getSearchView(), fakeScreens->search);
    EXPECT_FALSE(KavoraGlobal::getIsConnectByIp());
    EXPECT_FALSE(KavoraGlobal::getIsConnectByPin());
    // The record given to the stream service at init must be the receiver service's own.
    EXPECT_EQ(raop.initRecords.front(), delegate->receiverService()->ifpCallBack());
    EXPECT_TRUE(logged("error : NetworkManager is not running"));
    EXPECT_TRUE(logged(QString(94, '*')));
    EXPECT_TRUE(logged("<applicationDidFinishLaunching no ssid> change view"));
    EXPECT_TRUE(logged("Language : " + KavoraGlobal::getLanguage()));

    // The list screen is the Wi-Fi client's delegate.
    journal.clear();
    // Plays a network change by hand; exactly one entry shows that it reaches the screens and sets
    // off nothing else in the journal.
    wifiChanged("wlan0");
    EXPECT_EQ(journal.entries(), QStringList({"screens.ssidDidChange wlan0"}));
}

TEST_F(AppDelegateTest, FirstStartStoresItsMarkersAndALaterStartKeepsThem) {
    launch();
    EXPECT_EQ(stored(kKavoraFirstTimeInstallPkg), "NotFirstTimeInstallPkg");
    EXPECT_EQ(UserDefaults::standard().integerForKey(kRsAskFirstTime), 1);
    EXPECT_EQ(UserDefaults::standard().integerForKey(kAxAskFirstTime), 1);
    EXPECT_EQ(stored(kKavoraClientFirstTimeInstall), "isFirstTimeInstall");  // no name yet
    EXPECT_EQ(settings::getKeepAspectValue(), 1);
    EXPECT_EQ(stored(kKavoraMacClientAutoAccept), "true");

    // A later start with a stored name and a prompt already answered.
    delegate.reset();
    // Only the process-wide state is reset. The stored preferences stay, and that is what makes
    // the next launch a later start.
    KavoraGlobal::resetForTesting();
    journal.clear();
    // The stored name is what turns the marker to notFirstTimeInstall and keeps the sender name
    // prompt away. The two zeros below differ from the 1 that a first start stores, so a launch
    // that wrote its defaults again would be noticed.
    UserDefaults::standard().setString(kKavoraMacClientName, "Meeting Room");
    UserDefaults::standard().setInteger(kRsAskFirstTime, 0);
    settings::setKeepAspectValue(0);
    launch();
    EXPECT_EQ(stored(kKavoraClientFirstTimeInstall), "notFirstTimeInstall");
    EXPECT_EQ(UserDefaults::standard().integerForKey(kRsAskFirstTime), 0);
    EXPECT_EQ(settings::getKeepAspectValue(), 0);
    for (const QString& entry : journal.entries())
        EXPECT_FALSE(entry.startsWith("senderName")) << entry.toStdString();
}

// When the lock is refused, the first launch step returns false after posting the stop
// notification. It must get no further: the install marker stays unstored, so the refused start
// leaves no trace in the preferences.
TEST_F(AppDelegateTest, ASecondInstanceRunsOnlyTheTerminationPath) {
    onlyInstance = false;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        kStopBeforeAppWillExit, nullptr, [this](const Notification&) { journal.add("stop"); });
    delegate = std::make_unique<AppDelegate>(services());
    EXPECT_FALSE(delegate->applicationWillFinishLaunching());
    EXPECT_EQ(journal.entries(), QStringList({"instanceLock", "stop"}));
    EXPECT_FALSE(UserDefaults::standard().hasStoredValue(kKavoraFirstTimeInstallPkg));
    // The observer captures this test and the centre is shared by the process, so it has to be
    // removed before the test ends.
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(AppDelegateTest, TerminationWhileCastingRestoresTheOutputAndLetsTheStopFlush) {
    launch();
    // Sets up a running cast by its global flags alone; the audio id is the output that
    // termination has to put back.
    KavoraGlobal::setIsConnecting(true);
    KavoraGlobal::setIsCasting(true);
    KavoraGlobal::setDefaultAudioId("alsa_output.pci-0000_00_1f.3.analog-stereo");
    const auto token = NotificationCenter::defaultCenter().addObserver(
        kStopBeforeAppWillExit, nullptr, [this](const Notification&) {
            journal.add("stopBeforeAppWillExit");
            // The session screen's TEARDOWN goes out from the event loop a moment later.
            MainQueue::after(30, [this] { journal.add("teardown written"); });
        });
    journal.clear();
    // The call itself must keep the event loop turning: the teardown entry is queued with a delay,
    // yet it has to be in the journal as soon as the call returns. The audio output is restored
    // before the stop is announced.
    delegate->applicationWillTerminate();
    EXPECT_EQ(journal.entries(),
              QStringList({"audio.setDefault alsa_output.pci-0000_00_1f.3.analog-stereo",
                           "stopBeforeAppWillExit", "teardown written"}));
    delegate->applicationWillTerminate();  // every quit path ends here once
    EXPECT_EQ(journal.entries().size(), 3);
    NotificationCenter::defaultCenter().removeObserver(token);
}

// The same call is made twice with the same stored output, and only the casting flag differs.
// Without a cast the user's present output is left alone.
TEST_F(AppDelegateTest, StatusQuitRestoresTheOutputOnlyWhileCasting) {
    launch();
    KavoraGlobal::setDefaultAudioId("speakers");
    journal.clear();
    delegate->appQuit();
    EXPECT_TRUE(journal.entries().isEmpty());
    KavoraGlobal::setIsCasting(true);
    delegate->appQuit();
    EXPECT_EQ(journal.entries(), QStringList({"audio.setDefault speakers"}));
}

TEST_F(AppDelegateTest, MenuItemsReachTheirNeighbours) {
    // Stored before the launch, so that no first-start prompt appears and the device name item has
    // a name to pass on for editing.
    UserDefaults::standard().setString(kKavoraMacClientName, "Studio");
    launch();
    journal.clear();
    const AppMenu::Items& items = delegate->appMenu()->items();
    items.deviceName->trigger();
    items.about->trigger();
    items.getLogs->trigger();
    EXPECT_EQ(journal.entries(),
              QStringList({"senderName.edit Studio", "about.show", "collectLogs"}));

    // Reopening has to bring a hidden window back, not merely report that it was handled.
    delegate->window()->hide();
    EXPECT_TRUE(delegate->applicationShouldHandleReopen());
    EXPECT_TRUE(delegate->window()->isVisible());

    const QList<QAction*> status = delegate->statusMenu()->actions();
    ASSERT_EQ(status.size(), 3);
    EXPECT_EQ(status[0]->text(), "Kavora:v1.0.0");
    EXPECT_FALSE(status[0]->isEnabled());
    EXPECT_EQ(status[1]->text(), "Show");
    EXPECT_EQ(status[2]->text(), "Quit");
}

TEST_F(AppDelegateTest, GearMenuChangesReachTheApplicationMenuFromAnyThread) {
    launch();
    const AppMenu::Items& items = delegate->appMenu()->items();
    ASSERT_TRUE(items.castRequest_subMenuAutoAccept->isChecked());
    UserDefaults::standard().setString(kKavoraMacClientAutoAccept, "false");
    NotificationCenter::defaultCenter().post(kCastRequestSetChange);
    // Checked without waiting: a post from the main thread has updated the menu by the time it
    // returns. The post from another thread further down needs waitUntil, because the menu is
    // changed through the main thread's event loop.
    EXPECT_TRUE(items.castRequest_subMenuNeedAuth->isChecked());
    EXPECT_FALSE(items.castRequest_subMenuAutoAccept->isChecked());

    // The launch stored 1, which shows as unchecked; storing 0 must check the item.
    ASSERT_FALSE(items.maintainAspectRatio->isChecked());
    settings::setKeepAspectValue(0);
    SerialQueue gear("test.gear");
    gear.async([] { NotificationCenter::defaultCenter().post(kMaintainAspectRatioSetChange); });
    EXPECT_TRUE(test::waitUntil([&] { return items.maintainAspectRatio->isChecked(); }));
}

TEST_F(AppDelegateTest, UpdateDialogStaysAwayForThreeDaysAfterItWasDismissed) {
    launch();
    struct Case {
        const char* name;
        std::optional<double> closedSecondsAgo;  // none: never dismissed
        bool shown;
    };
    // The limit is 3 * 86400 = 259200 seconds and counts as passed when reached. With now at
    // 1700000000, a dismissal at 1699740801 is 259199 seconds old and keeps the dialog away, while
    // one at 1699740800 lets it show. A dismissal at 1700000060 has a negative age and must not
    // block the dialog.
    const Case cases[] = {
        {"never dismissed", std::nullopt, true},
        {"one second short", 259199, false},
        {"exactly three days", 259200, true},
        {"dismissed in the future (clock set back): as if long ago", -60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The preference outlives each round of the loop, so the case without a dismissal removes
        // it instead of relying on its being absent.
        if (c.closedSecondsAgo)
            UserDefaults::standard().setDouble(kReqUpdateTimeRemain, now - *c.closedSecondsAgo);
        else
            UserDefaults::standard().removeObjectForKey(kReqUpdateTimeRemain);
        journal.clear();
        NotificationCenter::defaultCenter().post(kAppPopUpdateDialog,
                                                 QStringLiteral("Faster casting"));
        const QStringList shown = journal.after("dialog.make");
        EXPECT_EQ(shown.contains("dialog.show 0"), c.shown);
        EXPECT_EQ(shown.contains("dialog.details Faster casting"), c.shown);
    }
    // This line comes from the case one second short of the limit; the age is logged as a
    // floating-point number with six decimals.
    EXPECT_TRUE(logged("Request update time remain:259199.000000"));

    journal.clear();
    NotificationCenter::defaultCenter().post(kAppKavoraStartUpdate);
    EXPECT_EQ(journal.entries(), QStringList({"update.UpdateSoftware"}));  // the same controller
}

}  // namespace
}  // namespace kavora
