// The application as it starts for a user, offscreen, with discovery pointed at a fake receiver
// on a loopback address: the receiver is listed, and its row's Connect button starts a
// connection.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QStackedWidget>

#include "Fakes.h"
#include "app/AppDelegate.h"
#include "app/MainWindow.h"
#include "core/KavoraGlobal.h"
#include "core/NetworkPorts.h"
#include "core/ReceiverDatabase.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "discovery/DeviceTableCells.h"
#include "discovery/DeviceTableView.h"
#include "discovery/ShowDeviceViewController.h"
#include "fakereceiver/FakeDiscoveryResponder.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"

namespace kavora {
namespace {

struct Application : ::testing::Test {
    void SetUp() override {
        KavoraGlobal::resetForTesting();
        NetworkPorts::reset();
        Timings::reset();
        QString error;
        ASSERT_TRUE(receiver.listen("127.0.0.2", 0, &error)) << error.toStdString();
        fake::FakeDiscoveryResponder::Script script;
        script.name = "Meeting Room";
        receiver.setScript(script);
        NetworkPorts::current().discoveryBind = 0;
        NetworkPorts::current().discoveryDestination =
            QStringLiteral("127.0.0.2:%1").arg(receiver.port());
        Timings::current().discoveryInterval = 200;
        UserDefaults::standard().setString(kKavoraMacClientName, "Test Mac");

        StartupServices services = StartupServices::defaults();
        services.acquireInstanceLock = [] { return true; };
        services.beginActivity = [] { return std::unique_ptr<IdleInhibitor>(); };
        services.receiverService = raop.seams();
        services.setDefaultAudioOutput = [](const QString&) {};
        delegate = std::make_unique<AppDelegate>(std::move(services));
        ASSERT_TRUE(delegate->applicationWillFinishLaunching());
        delegate->applicationDidFinishLaunching();
    }
    void TearDown() override {
        delegate->applicationWillTerminate();
        delegate.reset();
        ReceiverDatabase::setDefaultDatabase(nullptr);
        NetworkPorts::reset();
        Timings::reset();
        KavoraGlobal::resetForTesting();
    }
    ShowDeviceViewController* listShown() const {
        return qobject_cast<ShowDeviceViewController*>(delegate->window()->currentScreen());
    }

    test::Journal journal;
    test::FakeRaopService raop{journal};
    fake::FakeDiscoveryResponder receiver;
    test::LogCapture logs;
    std::unique_ptr<AppDelegate> delegate;
};

}  // namespace

TEST_F(Application, ListsTheFakeReceiverAndItsConnectButtonStartsAConnection) {
    ASSERT_TRUE(test::waitUntil([&] {
        ShowDeviceViewController* list = listShown();
        return list && list->deviceList().deviceListArray().size() == 1;
    }));
    ShowDeviceViewController* list = listShown();
    EXPECT_EQ(list->deviceList().deviceListArray().first(),
              (DeviceInformation{"127.0.0.2", "Meeting Room"}));
    auto* cell = dynamic_cast<ConnectCellView*>(list->showDevice_listTableView()->cellAt(0, 2));
    ASSERT_TRUE(cell);
    cell->connectButton()->click();
    EXPECT_EQ(KavoraGlobal::getTempChoseDevice()->mHostIp(), "127.0.0.2");
}

}  // namespace kavora
