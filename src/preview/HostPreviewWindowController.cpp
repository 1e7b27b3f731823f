/*
 * Manages one placeholder window and announces its closing. The window is made on first show and
 * calls back into its controller from its close event, so a close by the user and one by close()
 * both end in windowWillClose(), which posts the notification after a delay.
 */
#include "preview/HostPreviewWindowController.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "platform/NotificationCenter.h"
#include "preview/PreviewNotifications.h"

namespace kavora {

// A top-level window that tells its controller when it closes, whoever closes it.
class HostPreviewWindowController::Window : public QWidget {
public:
    explicit Window(std::function<void()> onClose) : onClose_(std::move(onClose)) {
        setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(localizedString(QStringLiteral("HostPreview_NotAvailable")), this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        resize(640, 360);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        // The callback is taken out before it runs, so a second close event cannot announce the
        // closing twice. A close that was not accepted announces nothing.
        if (event->isAccepted() && onClose_) std::exchange(onClose_, nullptr)();
    }

private:
    std::function<void()> onClose_;
};

HostPreviewWindowController::HostPreviewWindowController(const QString& windowNibName)
    : windowNibName_(windowNibName) {}

HostPreviewWindowController::~HostPreviewWindowController() {
    // The pointer turns null when Qt deletes the window, so nothing is deleted twice. Deleting it
    // this way posts no notification.
    delete window_.data();
}

void HostPreviewWindowController::showWindow() {
    if (!window_) {
        // The window outlives no controller: the destructor deletes it, and a close deletes it
        // (WA_DeleteOnClose) after the close sequence has run.
        window_ = new Window([this] { windowWillClose(); });
        window_->setWindowTitle(localizedString(QStringLiteral("App_Title")));
        window_->setObjectName(windowNibName_);
    }
    window_->show();
    window_->raise();
}

void HostPreviewWindowController::close() {
    if (window_) {
        window_->close();
    } else {
        // Without a window there is no close event, so the sequence is run directly and listeners
        // still hear of it.
        windowWillClose();
    }
}

void HostPreviewWindowController::startPreview(const QString& ip) {
    mHostIP_ = ip;
    KVLogInfo("host preview of {} requested; the window does not show the receiver's screen", ip);
    initSocket();
    KavoraGlobal::setIsHostPreview(true);
}

bool HostPreviewWindowController::isSocketConnected(const QString& ip) {
    KVSysLog("ip = {},connectedIp = {}", ip, QString());
    // Reports no connection for any address, so a caller that checks first goes on to
    // initSocket().
    return false;
}

void HostPreviewWindowController::initSocket() {}

void HostPreviewWindowController::sendTvMirrorCommand(int /*command*/) {}

void HostPreviewWindowController::windowWillClose() {
    // Captures nothing, so the controller may be gone when the timer fires.
    QTimer::singleShot(100, [] { NotificationCenter::defaultCenter().post(kIfpWindowWillClose); });
}

}  // namespace kavora
