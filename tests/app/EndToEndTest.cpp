// The application as it starts for a user, offscreen, with discovery pointed at a fake receiver
// on a loopback address: the receiver is listed, its row's Connect button connects (with the
// receiver's password typed into the password window), and Disconnect comes back to the list.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QStackedWidget>
#include <QTest>

#include "Fakes.h"
#include "app/AppDelegate.h"
#include "app/MainWindow.h"
#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalSockets.h"
#include "core/NetworkPorts.h"
#include "core/ReceiverDatabase.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "discovery/DeviceTableCells.h"
#include "discovery/DeviceTableView.h"
#include "discovery/EnterPinWindowController.h"
#include "discovery/ShowDeviceViewController.h"
#include "fakereceiver/FakeCommandPort.h"
#include "fakereceiver/FakeDiscoveryResponder.h"
#include "fakereceiver/FakeHandshakeReplies.h"
#include "platform/UserDefaults.h"
#include "session/ConnectSucceedViewController.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"
#include "widgets/FlatButton.h"
#include "widgets/PlainTextLabel.h"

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
        // Its command port: a Windows receiver (feature word 340) that asks for a password.
        fake::HandshakeProfile profile;
        profile.name = script.name;
        profile.feature = script.features;
        profile.password = "SECRET";
        fake::addHandshakeReplies(commandPort.script(), profile);
        ASSERT_TRUE(commandPort.listen("127.0.0.2", 0, &error)) << error.toStdString();
        NetworkPorts::current().command = commandPort.port();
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
        KavoraGlobal::releaseSockets();
        test::spin(20);  // the released sockets end on the main thread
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
    fake::FakeCommandPort commandPort;
    test::LogCapture logs;
    std::unique_ptr<AppDelegate> delegate;
};

}  // namespace

TEST_F(Application, ListsTheFakeReceiverAndItsConnectButtonConnects) {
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

    EnterPinWindowController* password = EnterPinWindowController::sharedInteractionTipWindow();
    ASSERT_TRUE(password->isVisible());
    QTest::keyClicks(password->enterPin_pinTextField(), "secret");
    password->enterPin_confirmButton()->click();
    ConnectSucceedViewController* session = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        session = qobject_cast<ConnectSucceedViewController*>(delegate->window()->currentScreen());
        return session != nullptr;
    }));
    EXPECT_EQ(session->connectSucceed_connectDeviceName()->stringValue(), "Meeting Room");
    EXPECT_TRUE(KavoraGlobal::getIsConnecting());
    EXPECT_TRUE(KavoraGlobal::getIsWindowReceiver());

    session->connectSucceed_disconnectButton()->click();
    EXPECT_FALSE(KavoraGlobal::getIsConnecting());
    ASSERT_TRUE(test::waitUntil([&] { return listShown() != nullptr; }));
}

}  // namespace kavora
