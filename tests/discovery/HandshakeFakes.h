/*
 * Replaces the windows and screens of the connection handshake with objects that only change flags
 * and append to an event list, so a test can check what was shown and in which order. The user's
 * answers are methods that call the same KavoraGlobal and ConnectWindowActions functions the
 * handshake listens to. The session starter hands out fake session screens and keeps them, so a
 * test can end a session from the receiver's side or look at it later.
 */
#pragma once
// Test doubles around the connection handshake: windows that record what they show and let a
// test answer them as a user would, a screen with an IP/PIN field, and a session starter.
#include <QStringList>
#include <memory>

#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalCommands.h"
#include "discovery/ConnectTipOperator.h"
#include "discovery/ConnectWindowActions.h"
#include "discovery/ConnectWindows.h"
#include "discovery/HandshakeScreens.h"

namespace kavora::test {

// Events: "tip:<identifier>", "closeTip", "password:<title>", "fail:<identifier>",
// "failTitleHidden", "timeout", "warn:<identifier>:<text>".
class FakeConnectWindows : public ConnectWindows {
public:
    QStringList events;
    // The methods below maintain the first, second and fourth flag; warnVisible is changed by none
    // of them, so a test sets it itself.
    bool tipVisible = false, pinVisible = false, warnVisible = false, failureTipVisible = false;
    QString tipIdentifier;
    // Borrowed from the caller of createConnectTipWindow and kept after the tip closes, so it must
    // still be alive when pressTipCancel passes it on.
    ConnectTipOperator* tipDelegate = nullptr;

    void createConnectTipWindow(const QString&, const QString&, const QString& identifier,
                                ConnectTipOperator* delegate) override {
        events << "tip:" + identifier;
        tipVisible = true;
        tipIdentifier = identifier;
        tipDelegate = delegate;
    }
    void closeConnectTip() override {
        if (!tipVisible) return;
        // Cleared before the notification, so a handler that closes the tip again returns at the
        // check above and no second "closeTip" is recorded.
        tipVisible = false;
        events << "closeTip";
        ConnectWindowActions::connectTipDidClose();
    }
    bool isConnectTipVisible() const override { return tipVisible; }
    void showEnterPinWindow(const QString& title) override {
        events << "password:" + title;
        pinVisible = true;
    }
    bool isEnterPinWindowVisible() const override { return pinVisible; }
    void showPinOrIpFailWindow(const QString& identifier, bool hideTitle) override {
        events << "fail:" + identifier;
        if (hideTitle) events << "failTitleHidden";
        failureTipVisible = true;
    }
    void showPinOrIpTimeoutWindow() override {
        events << "timeout";
        failureTipVisible = true;
    }
    // One flag covers both the failure and the timeout window. The event is recorded only if one
    // of them was showing, so a needless call leaves no trace.
    void closeFailureTips() override {
        if (!failureTipVisible) return;
        failureTipVisible = false;
        events << "closeFailureTips";
    }
    // Returns at once instead of waiting for the user, so the calling code runs straight on.
    void runWarnWindowModal(const QString& text, const QString&,
                            const QString& identifier) override {
        events << QStringLiteral("warn:%1:%2").arg(identifier, text);
    }
    bool isWarnWindowVisible() const override { return warnVisible; }

    // The user's answers.
    void pressTipCancel() {
        // The cancellation is reported while the tip still counts as visible. If the handler
        // closes it, the call below does nothing.
        ConnectWindowActions::connectTipCancelled(tipIdentifier, tipDelegate);
        closeConnectTip();
    }
    void confirmPassword(const QString& password) {
        KavoraGlobal::checkPassword(password);
        pinVisible = false;
    }
    void cancelPassword() {
        ConnectWindowActions::enterPinCancelled();
        pinVisible = false;
    }

    // Matches by prefix: "fail:" finds a failure window with whatever identifier, but plain "fail"
    // would also match "failTitleHidden".
    bool shown(const QString& prefix) const {
        for (const QString& event : events)
            if (event.startsWith(prefix)) return true;
        return false;
    }
};

class FakeSessionScreen : public SessionScreen {
public:
    QWidget* view() override { return nullptr; }
    void viewDidLoad() override { loaded = true; }
    void setConnectSucceedDelegate(std::function<void()> d) override { delegate = std::move(d); }
    // Ends the session by calling the delegate set earlier; without one nothing happens.
    void cast_disConnectOperator() override {
        if (delegate) delegate();
    }
    bool loaded = false;
    std::function<void()> delegate;
};

class FakeSessionStarter : public SessionStarter {
public:
    std::shared_ptr<SessionScreen> createConnectSucceedViewController() override {
        auto screen = std::make_shared<FakeSessionScreen>();
        // The starter shares ownership, so a test can still inspect the screen after the handshake
        // has let go of it.
        sessions.push_back(screen);
        chosenAtStart.push_back(KavoraGlobal::getChoseDevice());
        return screen;
    }
    int started() const { return static_cast<int>(sessions.size()); }
    std::vector<std::shared_ptr<FakeSessionScreen>> sessions;
    // Runs parallel to sessions: entry i is the device that was chosen when session i was created,
    // whatever is chosen later.
    std::vector<DevicePtr> chosenAtStart;
};

// One screen with its IP/PIN field; also the hand-over side of the list screen.
// Events: "emptyTip", "hideEmptyTip", "closeSuggestions", "clearField", "content:session",
// "startSearch", "stopSearch", "netTip", "list", "search", "searchNoWifi".
class FakeHandshakeScreen : public HandshakeScreen, public SessionHandOverScreens {
public:
    QString field;
    // True while the screen shows its own content. A session view clears it and showListScreen
    // sets it again; the search screens leave it alone.
    bool content = true;
    bool listed = false;
    QStringList events;

    QString ipOrPinText() const override { return field; }
    // Records no event, unlike clearIpTextField, so a test can fill the field without disturbing
    // the list.
    void setIpOrPinText(const QString& text) override { field = text; }
    void clearIpTextField() override {
        field.clear();
        events << "clearField";
    }
    void showInputEmptyTip() override { events << "emptyTip"; }
    void hideInputEmptyTip() override { events << "hideEmptyTip"; }
    void closeSuggestions() override { events << "closeSuggestions"; }
    bool isContentView() const override { return content; }

    // The widget is ignored, so the null view of FakeSessionScreen is acceptable here.
    void showContentView(QWidget*) override {
        content = false;
        events << "content:session";
    }
    void startSearchDevices() override { events << "startSearch"; }
    void stopDeviceSearch() override { events << "stopSearch"; }
    bool hasDiscoveredDevices() const override { return listed; }
    void refreshCurrentNetTip() override { events << "netTip"; }
    void showListScreen() override {
        content = true;
        events << "list";
    }
    void showSearchScreen() override { events << "search"; }
    void showSearchScreenWithoutWifi() override { events << "searchNoWifi"; }
};

}  // namespace kavora::test
