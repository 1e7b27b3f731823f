#pragma once
// The application as it starts for a user, offscreen, against fake receivers on loopback
// addresses: each test announces the receivers it wants on discovery, starts the receiver's
// ports on 127.0.0.2, then launches the application; the fixture ends every socket afterwards.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <memory>
#include <vector>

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
#include "fakereceiver/FakeDirectCastPort.h"
#include "fakereceiver/FakeDiscoveryResponder.h"
#include "fakereceiver/FakeHandshakeReplies.h"
#include "fakereceiver/FakeSessionControlPort.h"
#include "platform/AsyncSocket.h"
#include "platform/UserDefaults.h"
#include "session/ConnectSucceedViewController.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"
#include "widgets/FlatButton.h"

namespace kavora::test {

inline constexpr int kLongWaitMs = 20000;
inline constexpr char kReceiverAddress[] = "127.0.0.2";

// The receiver's answers on its command port: "Meeting Room", a Windows receiver (feature word
// 340) that asks for a password.
inline fake::HandshakeProfile meetingRoom() {
    fake::HandshakeProfile profile;
    profile.name = QStringLiteral("Meeting Room");
    profile.feature = QStringLiteral("340");
    profile.password = QStringLiteral("SECRET");
    return profile;
}

struct Application : ::testing::Test {
    void SetUp() override {
        KavoraGlobal::resetForTesting();
        NetworkPorts::reset();
        Timings::reset();
        NetworkPorts::current().discoveryBind = 0;
        NetworkPorts::current().discoveryDestination.clear();  // only the announced receivers
        Timings::current().discoveryInterval = 200;
        UserDefaults::standard().setString(kKavoraMacClientName, "Test Mac");
    }
    void TearDown() override {
        if (delegate) delegate->applicationWillTerminate();
        delegate.reset();
        KavoraGlobal::releaseSockets();
        // The released sockets end on the main thread; the receiver sees each one closed.
        EXPECT_TRUE(AsyncSocket::waitForAllToEnd(10000));
        for (fake::FakeTcpPort* port :
             std::initializer_list<fake::FakeTcpPort*>{&commandPort, &control, &directCast})
            EXPECT_TRUE(waitUntil([port] { return port->recording().openConnectionCount() == 0; }))
                << port->name().toStdString();
        spin(20);
        ReceiverDatabase::setDefaultDatabase(nullptr);
        NetworkPorts::reset();
        Timings::reset();
        KavoraGlobal::resetForTesting();
    }

    // A receiver that answers discovery requests at the address, with its name and feature word.
    void announce(const QString& address, const QString& name, const QString& features) {
        auto responder = std::make_unique<fake::FakeDiscoveryResponder>();
        QString error;
        ASSERT_TRUE(responder->listen(address, 0, &error)) << error.toStdString();
        fake::FakeDiscoveryResponder::Script script;
        script.name = name;
        script.features = features;
        responder->setScript(script);
        QString& destination = NetworkPorts::current().discoveryDestination;
        if (!destination.isEmpty()) destination += QLatin1Char(',');
        destination += QStringLiteral("%1:%2").arg(address).arg(responder->port());
        responders.push_back(std::move(responder));
    }
    // The receiver on 127.0.0.2: its command port answers the handshake as the profile says.
    void startReceiver(const fake::HandshakeProfile& profile) {
        fake::addHandshakeReplies(commandPort.script(), profile);
        QString error;
        ASSERT_TRUE(commandPort.listen(kReceiverAddress, 0, &error)) << error.toStdString();
        NetworkPorts::current().command = commandPort.port();
    }
    // Its session-control and direct-cast ports too, with a heartbeat every 100 ms.
    void startSessionPorts() {
        for (fake::FakeTcpPort* port :
             std::initializer_list<fake::FakeTcpPort*>{&control, &directCast}) {
            QString error;
            ASSERT_TRUE(port->listen(kReceiverAddress, 0, &error)) << error.toStdString();
        }
        NetworkPorts::current().sessionControl = control.port();
        NetworkPorts::current().directCast = directCast.port();
        Timings::current().sessionHeartbeat = 100;
        Timings::current().directCastHeartbeat = 100;
    }
    // The application as main() starts it, with an empty receiver history.
    void launch() {
        StartupServices services = StartupServices::defaults();
        services.acquireInstanceLock = [] { return true; };
        services.migrationConfigWithNewVersion = [](int version) {
            ReceiverDatabase::setDefaultDatabase(ReceiverDatabase::openInMemory(version));
        };
        services.beginActivity = [] { return std::unique_ptr<IdleInhibitor>(); };
        services.receiverService = raop.seams();
        services.setDefaultAudioOutput = [](const QString&) {};
        delegate = std::make_unique<AppDelegate>(std::move(services));
        ASSERT_TRUE(delegate->applicationWillFinishLaunching());
        delegate->applicationDidFinishLaunching();
    }

    QWidget* currentScreen() const { return delegate->window()->currentScreen(); }
    ShowDeviceViewController* listShown() const {
        return qobject_cast<ShowDeviceViewController*>(currentScreen());
    }
    ConnectSucceedViewController* sessionShown() const {
        return qobject_cast<ConnectSucceedViewController*>(currentScreen());
    }
    // The list screen once it lists this many receivers; none when it does not in time.
    ShowDeviceViewController* waitForList(int rows) const {
        ShowDeviceViewController* list = nullptr;
        const bool listed = waitUntil(
            [&] {
                list = listShown();
                return list && list->deviceList().deviceListArray().size() == rows;
            },
            kLongWaitMs);
        return listed ? list : nullptr;
    }
    // Clicks the Connect button of a row of the list.
    static void clickConnect(ShowDeviceViewController* list, int row) {
        auto* cell =
            dynamic_cast<ConnectCellView*>(list->showDevice_listTableView()->cellAt(row, 2));
        ASSERT_TRUE(cell);
        cell->connectButton()->click();
    }
    // Types the password into the password window as the user does, and confirms it.
    static void typePassword(const QString& password) {
        EnterPinWindowController* window = EnterPinWindowController::sharedInteractionTipWindow();
        ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
        QTest::keyClicks(window->enterPin_pinTextField(), password);
        window->enterPin_confirmButton()->click();
    }
    // The session screen once it shows; none when it does not in time.
    ConnectSucceedViewController* waitForSession() const {
        ConnectSucceedViewController* session = nullptr;
        waitUntil([&] { return (session = sessionShown()) != nullptr; }, kLongWaitMs);
        return session;
    }

    Journal journal;
    FakeRaopService raop{journal};
    std::vector<std::unique_ptr<fake::FakeDiscoveryResponder>> responders;
    fake::FakeCommandPort commandPort;
    fake::FakeSessionControlPort control;
    fake::FakeDirectCastPort directCast;
    LogCapture logs;
    std::unique_ptr<AppDelegate> delegate;
};

}  // namespace kavora::test
