#include "session/ConnectSucceedViewController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QStackedWidget>
#include <QWindow>

#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "session/CastControl.h"
#include "session/FileSharing.h"
#include "update/AboutWindowController.h"
#include "widgets/FlatButton.h"
#include "widgets/GetPermissionWindowController.h"
#include "widgets/KavoraGlobalWindows.h"
#include "widgets/MasterControlRequestWindowController.h"
#include "widgets/MasterControlWarnWindowController.h"
#include "widgets/ModifyDeviceNameWindowController.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/ScreenGeometry.h"
#include "widgets/SettingsMenu.h"

namespace kavora {

ConnectSucceedViewController::ConnectSucceedViewController(SessionServices services,
                                                           QWidget* parent)
    : QWidget(parent), showAbout_(services.showAbout) {
    setObjectName(QStringLiteral("ConnectSucceedViewController"));
    setFixedSize(kScreenWidth, kScreenHeight);
    // services is moved from here, so showAbout_ had to be copied earlier, in the initializer
    // list. The conversion to SessionView compiles only inside the class because that base is
    // private.
    session_ =
        std::make_unique<ConnectedSession>(static_cast<SessionView&>(*this), std::move(services));
}

// Left to member order, the strings declared after session_ would be destroyed before it. The
// child widgets go later still, in the QWidget base destructor.
ConnectSucceedViewController::~ConnectSucceedViewController() {
    // The session goes while every control it may still touch exists.
    session_.reset();
}

void ConnectSucceedViewController::viewDidLoad() {
    // A second call would build a second set of controls and connect the focus signal twice.
    if (loaded_) return;
    loaded_ = true;
    // The view is usually the window's content already when it loads. Widgets made inside a view
    // that shows stay hidden until shown one by one, so the view is hidden while its controls are
    // made and shown again afterwards, which shows every control that was not hidden on purpose.
    const bool shown = isVisible();
    if (shown) hide();
    connectSucceed_initViewLabel();
    if (shown) show();
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { focusWindowChanged(); });
    // Comes last because starting can already set the signal image or the camera button, which
    // need their widgets.
    session_->start();
}

void ConnectSucceedViewController::focusWindowChanged() {
    QWidget* window = KavoraGlobal::getOnlyWindow();
    QWindow* focused = QGuiApplication::focusWindow();
    // The signal fires for every window of the application, and with a null focus window when the
    // application loses focus. Only the main window gaining focus may go on, because that can open
    // a waiting preview.
    if (session_->isEnded() || !window || !focused || focused != window->windowHandle()) return;
    KVLogInfo("Window '{}' has become visible.", window->windowTitle());
    session_->windowDidShow();
}

// The gear menu.

SettingsMenu::Actions ConnectSucceedViewController::settingsMenuActions() {
    return {[this] { aboutMenuItemAction(); },
            [this] { nameMenuItemAction(); },
            [this] { logMenuItemAction(); },
            {}};
}

void ConnectSucceedViewController::connectView_buttonExpand_mouseDownOperator(const QMouseEvent&) {
    if (setButtonMenu_) setButtonMenu_->deleteLater();
    setButtonMenu_ = SettingsMenu::build(settingsMenuActions(), this);
    SettingsMenu::popUp(setButtonMenu_, this);
}

void ConnectSucceedViewController::aboutMenuItemAction() {
    if (showAbout_) {
        showAbout_();
    } else {
        AboutWindowController::sharedInteractionTipWindow().showWindow();
    }
}

void ConnectSucceedViewController::nameMenuItemAction() {
    ModifyDeviceNameWindowController::sharedInteractionTipWindow()->showForDeviceNameItem();
}

void ConnectSucceedViewController::logMenuItemAction() {
    session_->fileSharing().collectReceiverLog();
}

// What the session shows through its screen.

void ConnectSucceedViewController::showPreviewChoice(bool preview) {
    ifpButton_->setVisible(preview);
    // Without the preview button the cast button moves from x 198 to x 350; its y of 167 and its
    // size of 160 by 50 stay the same.
    placeFromBottom(castButton_, preview ? 198 : 350, 167, 160, 50);
    updateCastSourceUIPosPack();
}

// The main window's content is the page stack the session screen is a page of.
void ConnectSucceedViewController::showSessionView() {
    if (auto* pages = qobject_cast<QStackedWidget*>(parentWidget())) pages->setCurrentWidget(this);
}

void ConnectSucceedViewController::showCastingView(QWidget* castView) {
    auto* pages = qobject_cast<QStackedWidget*>(parentWidget());
    if (!pages || !castView) {
        KVLogWarn(
            "the session screen is no page of the main window: the casting screen stays hidden");
        return;
    }
    // indexOf gives -1 for a widget that is not a page yet, so showing the same casting screen
    // again reuses its page. addWidget also makes the stack the parent of the widget.
    if (pages->indexOf(castView) < 0) pages->addWidget(castView);
    pages->setCurrentWidget(castView);
}

void ConnectSucceedViewController::bringWindowToFront() {
    if (QWidget* window = KavoraGlobal::getOnlyWindow()) {
        window->raise();
        // Activation can change the focus window and so come back through focusWindowChanged.
        window->activateWindow();
    }
}

void ConnectSucceedViewController::releaseWindowMouse() {
    KavoraGlobal::setIgnoreWindowMouseEvent(false);
}

void ConnectSucceedViewController::showTip(const QString& textKey, const QString& buttonKey,
                                           const QString& identifier) {
    // Only the two keys are translated; the identifier goes through unchanged, as it tells tips
    // apart and is not shown text.
    MasterControlWarnWindowController::sharedInteractionTipWindow()->creatWarnWindow(
        localizedString(textKey), localizedString(buttonKey), identifier);
}

bool ConnectSucceedViewController::isTipWindowVisible() const {
    // The tip window is shared, so a tip opened outside this session counts too and also holds
    // back the Cast and preview buttons.
    return MasterControlWarnWindowController::sharedInteractionTipWindow()->isVisible();
}

void ConnectSucceedViewController::closeTipWindow() {
    MasterControlWarnWindowController::sharedInteractionTipWindow()->close();
}

void ConnectSucceedViewController::closePermissionWindow() {
    GetPermissionWindowController::sharedGetPermissionWindow()->close();
}

QString ConnectSucceedViewController::tipIdentifier() const {
    return MasterControlWarnWindowController::sharedInteractionTipWindow()
        ->masterConWarn_button()
        ->identifier();
}

void ConnectSucceedViewController::showRequestWindow(const QString& text,
                                                     const QString& identifier) {
    MasterControlRequestWindowController::sharedInteractionTipWindow()->creatRequestWindow(
        text, identifier);
}

void ConnectSucceedViewController::closeRequestWindow() {
    MasterControlRequestWindowController::sharedInteractionTipWindow()->close();
}

QString ConnectSucceedViewController::requestWindowIdentifier() const {
    return MasterControlRequestWindowController::sharedInteractionTipWindow()->confirmIdentifier();
}

void ConnectSucceedViewController::restoreRequestWindowTitles() {
    MasterControlRequestWindowController::sharedInteractionTipWindow()->restoreButtonTitles();
}

void ConnectSucceedViewController::closeSettingsMenu() {
    if (setButtonMenu_) setButtonMenu_->close();
}

}  // namespace kavora
