/*
 * Answers what the application may do on this desktop by asking replaceable pieces (settings
 * opener, display capabilities, keyboard viewer) kept in function-local statics and created on
 * first use. Remote control also needs a consent stored in UserDefaults under a key made from the
 * chosen receiver. The consent window closes the loop: it is opened from here and writes its
 * answer back through setRemoteControlConsentFor(), where the next remoteControlConsent() finds
 * it.
 */
#include "widgets/PermissionUtils.h"

#include <QCryptographicHash>

#include "core/KavoraGlobal.h"
#include "core/Logger.h"
#include "core/UserDefaultsKeys.h"
#include "platform/DesktopSession.h"
#include "platform/UserDefaults.h"
#include "widgets/RemoteControlConsentWindowController.h"

namespace kavora {
namespace {

// The desktop's settings (where the application has them), with the remote-control consent as
// the accessibility pane.
class ApplicationSettingsOpener : public SettingsOpener {
public:
    bool canOpen(SettingsPane pane) const override {
        // The consent pane is the application's own window, so it opens even while desktop() is
        // null; other panes depend on the installed opener.
        return pane == SettingsPane::Accessibility || (desktop() && desktop()->canOpen(pane));
    }
    bool open(SettingsPane pane) override {
        if (pane == SettingsPane::Accessibility) {
            // True means that the question was put to the user, not that consent was given.
            RemoteControlConsentWindowController::sharedConsentWindow()->showQuestion();
            return true;
        }
        return desktop() && desktop()->open(pane);
    }

    static std::unique_ptr<SettingsOpener>& desktop() {
        static std::unique_ptr<SettingsOpener> instance;
        return instance;
    }
};

// Null after setSettingsOpener(nullptr), so the next call builds a new ApplicationSettingsOpener;
// that one still finds the desktop's opener, which lives in a static of its own.
std::unique_ptr<SettingsOpener>& opener() {
    static std::unique_ptr<SettingsOpener> instance;
    if (!instance) instance = std::make_unique<ApplicationSettingsOpener>();
    return instance;
}

class NoKeyboardViewer final : public KeyboardViewer {
public:
    bool isAvailable() const override { return false; }
    bool isShowing() const override { return false; }
    bool show() override { return false; }
    void hide() override {}
};

std::unique_ptr<KeyboardViewer>& keyboard() {
    static std::unique_ptr<KeyboardViewer> instance;
    // Filled again whenever it is null, because keyboardViewer() dereferences it unchecked.
    if (!instance) instance = std::make_unique<NoKeyboardViewer>();
    return instance;
}

// A desktop that lets nothing be captured or injected.
class NoDisplay final : public DisplayCapabilities {
public:
    bool canCaptureScreen() override { return false; }
    bool canInjectInput() override { return false; }
};

std::unique_ptr<DisplayCapabilities>& display() {
    static std::unique_ptr<DisplayCapabilities> instance;
    if (!instance) instance = std::make_unique<NoDisplay>();
    return instance;
}

}  // namespace

void PermissionUtils::openKeyBoardSetting() {
    if (!openSettings(SettingsPane::KeyboardViewer))
        KVLogInfo("no on-screen keyboard on this desktop");
}

bool PermissionUtils::openSettings(SettingsPane pane) {
    return opener()->open(pane);
}

bool PermissionUtils::canOpenSettings(SettingsPane pane) {
    return opener()->canOpen(pane);
}

bool PermissionUtils::canRecordScreen() {
    return display()->canCaptureScreen();
}

bool PermissionUtils::canInjectInput() {
    return display()->canInjectInput();
}

bool PermissionUtils::hasTaskList() {
    return display()->hasTaskList();
}

bool PermissionUtils::isWaylandSession() {
    return isWayland(currentDesktopSession());
}

QString PermissionUtils::consentReceiver() {
    const DevicePtr device = KavoraGlobal::getChoseDevice();
    return device ? consentReceiverFor(device->mHostIp(), device->mDevicename()) : QString();
}

// The key is the SHA-1 of address, newline and name, as 40 hex digits, so no character of a name
// reaches the settings key. The newline keeps the parts apart: "ab" with "c" and "a" with "bc"
// hash differently. An empty name is accepted, an empty address gives no key.
QString PermissionUtils::consentReceiverFor(const QString& address, const QString& name) {
    if (address.isEmpty()) return {};
    const QByteArray who = (address + QLatin1Char('\n') + name).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(who, QCryptographicHash::Sha1).toHex());
}

namespace {
QString consentKey(const QString& receiver) {
    return QString::fromLatin1(kKavoraRemoteControlConsent) + QLatin1Char('/') + receiver;
}
}  // namespace

PermissionUtils::Consent PermissionUtils::remoteControlConsent() {
    const QString receiver = consentReceiver();
    if (receiver.isEmpty()) return Consent::kNotAsked;
    const UserDefaults& defaults = UserDefaults::standard();
    const QString key = consentKey(receiver);
    // boolForKey() alone could not tell a stored refusal from a question never answered.
    if (!defaults.hasStoredValue(key)) return Consent::kNotAsked;
    return defaults.boolForKey(key) ? Consent::kAllowed : Consent::kDenied;
}

// Applies to the receiver chosen at the moment of the call; an answer that arrives later belongs
// in setRemoteControlConsentFor().
void PermissionUtils::setRemoteControlConsent(bool allowed) {
    setRemoteControlConsentFor(consentReceiver(), allowed);
}

void PermissionUtils::setRemoteControlConsentFor(const QString& receiver, bool allowed) {
    if (receiver.isEmpty()) return;
    UserDefaults::standard().setBool(consentKey(receiver), allowed);
}

bool PermissionUtils::isRemoteControlTrusted() {
    return remoteControlConsent() == Consent::kAllowed && canInjectInput();
}

// While nothing is stored this returns false, since showQuestion() does not wait for the answer; a
// call after Allow gives true if input can be injected. A stored refusal is not asked about again
// here, but a question closed unanswered is.
bool PermissionUtils::requestRemoteControlConsentOnce() {
    if (remoteControlConsent() == Consent::kNotAsked)
        RemoteControlConsentWindowController::sharedConsentWindow()->showQuestion();
    return isRemoteControlTrusted();
}

void PermissionUtils::setDesktopSettingsOpener(std::unique_ptr<SettingsOpener> desktop) {
    ApplicationSettingsOpener::desktop() = std::move(desktop);
}

void PermissionUtils::setKeyboardViewer(std::unique_ptr<KeyboardViewer> viewer) {
    keyboard() = std::move(viewer);
}

// The reference is valid until setKeyboardViewer() replaces the viewer, so callers must not keep
// it.
KeyboardViewer& PermissionUtils::keyboardViewer() {
    return *keyboard();
}

void PermissionUtils::setSettingsOpener(std::unique_ptr<SettingsOpener> replacement) {
    opener() = std::move(replacement);
}

void PermissionUtils::setDisplayCapabilities(std::unique_ptr<DisplayCapabilities> replacement) {
    display() = std::move(replacement);
}

}  // namespace kavora
