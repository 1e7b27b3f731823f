#pragma once
// Fakes around cast control: a mirroring client that only writes down what it is asked and
// reports what the test tells it to, and a session screen that records its calls and keeps the
// receiver-screen windows.
#include <QJsonDocument>
#include <QStringList>
#include <memory>

#include "mirroring/RTSPClient.h"
#include "preview/HostPreviewWindows.h"
#include "session/CastSessionScreen.h"

namespace kavora::test {

// Held through a shared_ptr, so the lines remain readable after the clients that wrote them are
// gone.
struct ClientLog {
    QStringList calls;
    int created = 0;
};

class FakeRTSPClient : public RTSPClient {
public:
    FakeRTSPClient(std::shared_ptr<ClientLog> log, int number)
        : log_(std::move(log)), number_(number) {}
    // Writes to the log while being destroyed, so the log must not be null.
    ~FakeRTSPClient() override { log_->calls << QStringLiteral("#%1 destroyed").arg(number_); }

    void setMonitorCallback(MonitorCallback callback) override { callback_ = std::move(callback); }
    void startMrror() override {
        busy_ = true;
        log_->calls << QStringLiteral("#%1 startMrror").arg(number_);
    }
    // Leaves busy_ alone: after a start and a stop isBusy() is still true, and only a reported
    // connect failure clears it.
    void stopMirror() override { log_->calls << QStringLiteral("#%1 stopMirror").arg(number_); }
    bool isBusy() const override { return busy_; }
    void setMirrorPause(bool pause) override {
        paused_ = pause;
        log_->calls << QStringLiteral("#%1 setMirrorPause %2").arg(number_).arg(pause);
    }
    bool getPauseMark() const override { return paused_; }
    void sendScreenChange() override {
        log_->calls << QStringLiteral("#%1 sendScreenChange").arg(number_);
    }

    // What a status report reaches: the callback as set (kept by tests after the client goes).
    MonitorCallback callback() const { return callback_; }
    void report(std::int32_t status) {
        if (status == MIRROR_SOCKET_CONNECT_FAILED) busy_ = false;
        // Runs a local copy, so the callback may replace the stored one or destroy this client; no
        // member is touched after the call.
        MonitorCallback block = callback_;
        if (block) block(status);
    }
    int number() const { return number_; }

private:
    std::shared_ptr<ClientLog> log_;
    int number_;
    MonitorCallback callback_;
    bool busy_ = false;
    bool paused_ = false;
};

class FakeCastScreen : public CastSessionScreen {
public:
    QStringList calls;
    QWidget* castingView = nullptr;
    bool rsFirstTime = false;
    HostPreviewWindows windows;  // the placeholder windows
    int startPreviewMarks = 0;

    void showSessionView() override { calls << "showSessionView"; }
    void showCastingView(QWidget* view) override {
        calls << "showCastingView";
        castingView = view;
    }
    void updateWaitingRoomRelateUI(bool waiting) override {
        calls << QStringLiteral("updateWaitingRoomRelateUI %1").arg(waiting);
    }
    void exitWaitingRoomStatePack(int notice) override {
        calls << QStringLiteral("exitWaitingRoomStatePack %1").arg(notice);
    }
    void sendSessionCommand(const QJsonObject& command) override {
        calls << "send " + QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact));
    }
    void creatWarnWindow(const QString& text, const QString& button, const QString& id) override {
        calls << QStringLiteral("tip %1 %2 %3").arg(text, button, id);
    }
    void showRequestTip(const QString& id) override { calls << "requestTip " + id; }
    void setIsInviteCast(bool invited) override {
        calls << QStringLiteral("setIsInviteCast %1").arg(invited);
    }
    bool isRsFirstTime() const override { return rsFirstTime; }
    void setIsRsFirstTime(bool value) override { rsFirstTime = value; }
    void disconnectSession() override { calls << "disconnectSession"; }
    void filrEdoreButtonClickPack() override { calls << "filrEdoreButtonClickPack"; }
    void byomBtnClickPack() override { calls << "byomBtnClickPack"; }
    HostPreviewWindows& previewWindows() override { return windows; }
    void setStartPreviewFlag() override { ++startPreviewMarks; }
    SettingsMenu::Actions settingsMenuActions() override {
        return {{}, {}, [this] { calls << "log"; }, {}};
    }
};

}  // namespace kavora::test
