#pragma once
// The device-list and search screens in a window of their own, with the network, the database
// and discovery under the test's control: a fake Wi-Fi monitor and machine, an in-memory
// database, fake receivers on loopback addresses, and a connector that records what the
// screens ask of the handshake.
#include <QStackedWidget>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/Device.h"
#include "discovery/DeviceListScreens.h"
#include "discovery/DeviceScreenConnector.h"
#include "discovery/DevicesManager.h"
#include "fakereceiver/FakeDiscoveryResponder.h"
#include "platform/UserDefaults.h"
#include "rig/FakeReceivers.h"
#include "rig/ProcessState.h"
#include "support/FakeHostEnvironment.h"
#include "support/FakeWifiMonitor.h"

namespace kavora::test {

// Records every call; the session ends by showing what the return after a session shows.
class RecordingConnector final : public ListScreenConnector {
public:
    QStringList calls;
    bool connectTipVisible = false;
    std::function<void()> onEndSession;

    void packIpOrPinConnect() override { calls << "packIpOrPinConnect"; }
    void connectBySuggestion(const QString& address) override {
        calls << "connectBySuggestion " + address;
    }
    bool isConnectTipVisible() const override { return connectTipVisible; }
    void connectFromList(const DevicePtr& device) override {
        calls << "connectFromList " + device->mHostIp();
    }
    void connectOperator(const DevicePtr& device, DevicesManager* manager) override {
        calls << QStringLiteral("connectOperator %1 %2")
                     .arg(device->mHostIp(), manager ? "manager" : "none");
    }
    void historyScreenHandedBack() override { calls << "historyScreenHandedBack"; }
    void endSession() override {
        calls << "endSession";
        if (onEndSession) onEndSession();
    }
};

// Counts the answers it takes in, so that a test can tell when every answer a fake receiver sent
// has reached the screens.
class CountingDevicesManager final : public DevicesManager {
public:
    using DevicesManager::DevicesManager;
    void udpSocketDidReceiveData(AsyncUdpSocket* sock, const QByteArray& data,
                                 const QString& fromHost, quint16 fromPort) override {
        ++received;
        DevicesManager::udpSocketDidReceiveData(sock, data, fromHost, fromPort);
    }
    int received = 0;
};

class DeviceScreensRig : private FreshProcessState {
public:
    DeviceScreensRig();
    ~DeviceScreensRig();
    DeviceScreensRig(const DeviceScreensRig&) = delete;
    DeviceScreensRig& operator=(const DeviceScreensRig&) = delete;

    // On a Wi-Fi network of that name, or on none. Tells the Wi-Fi client's watchers.
    void setNetwork(const QString& ssid);
    void setNoNetwork();
    // Fake receivers on 127.0.0.2, 127.0.0.3, ...; discovery asks each of them.
    fake::FakeDiscoveryResponder& addReceiver(const QString& name, const QString& features = "340");
    // The screens, with discovery started; the window shown (searching screen first).
    void makeScreens();
    // Every answer the fake receivers sent has reached the screens.
    bool answersTaken() const;

    QStackedWidget window;
    std::unique_ptr<CountingDevicesManager> manager;
    std::unique_ptr<DeviceListScreens> screens;
    RecordingConnector* listConnector = nullptr;
    RecordingConnector* searchConnector = nullptr;
    FakeWifiMonitor* wifi = nullptr;
    AnnouncedReceivers receivers;
    int logArchives = 0;
    int aboutShown = 0;
    int nameShown = 0;

private:
    FakeHostEnvironment host_;
};

}  // namespace kavora::test
