#include "session/ConnectSucceedCastScreen.h"

#include <QStackedWidget>

#include "core/Logger.h"
#include "session/ConnectSucceedViewController.h"

namespace kavora {
namespace {

QStackedWidget* pagesOf(QWidget& screen) {
    return qobject_cast<QStackedWidget*>(screen.parentWidget());
}

}  // namespace

void ConnectSucceedCastScreen::showSessionView() {
    if (QStackedWidget* pages = pagesOf(screen_)) pages->setCurrentWidget(&screen_);
}

void ConnectSucceedCastScreen::showCastingView(QWidget* castView) {
    QStackedWidget* pages = pagesOf(screen_);
    if (!pages || !castView) {
        KVLogWarn(
            "the session screen is no page of the main window: the casting screen stays hidden");
        return;
    }
    if (pages->indexOf(castView) < 0) pages->addWidget(castView);
    pages->setCurrentWidget(castView);
}

void ConnectSucceedCastScreen::exitWaitingRoomStatePack(int notice) {
    screen_.moderator().exitWaitingRoomStatePack(notice);
}

void ConnectSucceedCastScreen::sendSessionCommand(const QJsonObject& command) {
    screen_.sendSessionMessage(command);
}

void ConnectSucceedCastScreen::creatWarnWindow(const QString& textKey, const QString& buttonKey,
                                               const QString& identifier) {
    screen_.creatWarnWindow(textKey, buttonKey, identifier);
}

void ConnectSucceedCastScreen::showRequestTip(const QString& identifier) {
    screen_.showRequestTip(identifier);
}

bool ConnectSucceedCastScreen::isRsFirstTime() const {
    return screen_.isRsFirstTime();
}

void ConnectSucceedCastScreen::setIsRsFirstTime(bool value) {
    screen_.setIsRsFirstTime(value);
}

void ConnectSucceedCastScreen::disconnectSession() {
    screen_.cast_disConnectOperator();
}

void ConnectSucceedCastScreen::filrEdoreButtonClickPack() {
    screen_.fileSharing().filrEdoreButtonClickPack();
}

void ConnectSucceedCastScreen::byomBtnClickPack() {
    screen_.byomBtnClickPack();
}

std::unique_ptr<HostPreviewWindowController>&
ConnectSucceedCastScreen::hostPreviewWindowController() {
    return screen_.hostPreviewWindowController();
}

std::unique_ptr<HostPreviewWindowController>&
ConnectSucceedCastScreen::verticalHostPreviewWindowController() {
    return screen_.verticalHostPreviewWindowController();
}

void ConnectSucceedCastScreen::setStartPreviewFlag() {
    screen_.setStartPreviewFlag();
}

}  // namespace kavora
