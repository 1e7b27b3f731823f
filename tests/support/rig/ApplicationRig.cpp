#include "rig/ApplicationRig.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTcpServer>
#include <QTest>

#include "app/MainWindow.h"
#include "core/NetworkPorts.h"
#include "core/ReceiverDatabase.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "discovery/DeviceTableCells.h"
#include "discovery/DeviceTableView.h"
#include "discovery/EnterPinWindowController.h"
#include "discovery/ShowDeviceViewController.h"
#include "platform/IdleInhibitor.h"
#include "platform/UserDefaults.h"
#include "session/ConnectSucceedViewController.h"
#include "support/TestUtil.h"
#include "update/UpdateSettings.h"
#include "widgets/FlatButton.h"

namespace kavora::test {
namespace {

quint16 closedLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

}  // namespace

fake::HandshakeProfile meetingRoom() {
    fake::HandshakeProfile profile;
    profile.name = QStringLiteral("Meeting Room");
    profile.feature = QStringLiteral("340");
    profile.password = QStringLiteral("SECRET");
    return profile;
}

ApplicationRig::ApplicationRig() {
    Timings::current().discoveryInterval = 200;
    // The camera bridge finds closed ports unless a test starts the receiver's.
    NetworkPorts::current().byomControlFirst = closedLoopbackPort();
    NetworkPorts::current().byomControlSecond = closedLoopbackPort();
    UserDefaults::standard().setString(kKavoraMacClientName, "Test Mac");
}

ApplicationRig::~ApplicationRig() {
    end();
}

fake::FakeDiscoveryResponder& ApplicationRig::announce(const QString& address, const QString& name,
                                                       const QString& features) {
    return announced.announce(address, name, features);
}

void ApplicationRig::startReceiver(const fake::HandshakeProfile& profile) {
    receiver.startCommandPort(profile);
}

void ApplicationRig::startSessionPorts() {
    receiver.startSessionPorts();
    Timings::current().sessionHeartbeat = 100;
    Timings::current().directCastHeartbeat = 100;
}

void ApplicationRig::launch(const std::function<void(StartupServices&)>& adjust) {
    // The update check at start-up asks a loopback port where nothing listens, never the service.
    UserDefaults::standard().setString(
        kKavoraUpdateEndpoint,
        QStringLiteral("https://127.0.0.1:%1/app_update.php").arg(closedLoopbackPort()));
    // The inbound stream server listens on free ports of its own, so that tests run side by side.
    NetworkPorts::current().inboundRtsp = closedLoopbackPort();
    NetworkPorts::current().inboundMirror = closedLoopbackPort();
    StartupServices services = StartupServices::defaults();
    services.acquireInstanceLock = [] { return true; };
    services.migrationConfigWithNewVersion = [](int version) {
        ReceiverDatabase::setDefaultDatabase(ReceiverDatabase::openInMemory(version));
    };
    services.beginActivity = [] { return std::unique_ptr<IdleInhibitor>(); };
    services.setDefaultAudioOutput = [](const QString&) {};
    if (adjust) adjust(services);
    delegate_ = std::make_unique<AppDelegate>(std::move(services));
    ASSERT_TRUE(delegate_->applicationWillFinishLaunching());
    delegate_->applicationDidFinishLaunching();
}

bool ApplicationRig::end() {
    // The order matters: the application terminates and is destroyed first, then the sender's
    // sockets are ended, and the default database goes last, when no delegate is left to use it.
    // After an explicit end(), the destructor's call finds no delegate and skips the termination.
    if (delegate_) delegate_->applicationWillTerminate();
    delegate_.reset();
    const bool ended = receiver.endSenderSockets();
    ReceiverDatabase::setDefaultDatabase(nullptr);
    return ended;
}

QWidget* ApplicationRig::currentScreen() const {
    // Null before launch() and after end(); the casts in listShown() and sessionShown() pass that
    // on, and also give null for another kind of screen.
    return delegate_ ? delegate_->window()->currentScreen() : nullptr;
}

ShowDeviceViewController* ApplicationRig::listShown() const {
    return qobject_cast<ShowDeviceViewController*>(currentScreen());
}

ConnectSucceedViewController* ApplicationRig::sessionShown() const {
    return qobject_cast<ConnectSucceedViewController*>(currentScreen());
}

ShowDeviceViewController* ApplicationRig::waitForList(int rows) const {
    ShowDeviceViewController* list = nullptr;
    const bool listed = waitUntil(
        [&] {
            list = listShown();
            // The row count must match exactly, so a list with more devices than expected keeps
            // waiting too.
            return list && list->deviceList().deviceListArray().size() == rows;
        },
        kLongWaitMs);
    // After a timeout, list may still point to a screen with the wrong number of rows, so it is
    // not handed out.
    return listed ? list : nullptr;
}

void ApplicationRig::clickConnect(ShowDeviceViewController* list, int row) {
    ASSERT_TRUE(list);
    // The cast gives null when there is no connect cell at that place, which the next assertion
    // reports before the click.
    auto* cell = dynamic_cast<ConnectCellView*>(list->showDevice_listTableView()->cellAt(row, 2));
    ASSERT_TRUE(cell);
    cell->connectButton()->click();
}

void ApplicationRig::typePassword(const QString& password) {
    EnterPinWindowController* window = EnterPinWindowController::sharedInteractionTipWindow();
    // Typing has to wait for the shared window to show; if it does not in time, the assertion
    // returns before any key is sent.
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    QTest::keyClicks(window->enterPin_pinTextField(), password);
    window->enterPin_confirmButton()->click();
}

ConnectSucceedViewController* ApplicationRig::waitForSession() const {
    ConnectSucceedViewController* session = nullptr;
    // The result can be ignored: session holds what the last poll saw, which is null after a
    // timeout.
    waitUntil([&] { return (session = sessionShown()) != nullptr; }, kLongWaitMs);
    return session;
}

}  // namespace kavora::test
