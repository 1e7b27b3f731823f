/*
 * Carries file sharing in both directions for one session. For an outgoing file,
 * shareFileItemsPack opens a command socket and a non-blocking picker, and the picker's callback
 * leads to shared(), which turns the chosen file into a path the file server knows and writes the
 * command to that socket. For an incoming offer, a shared window shows the file and reports the
 * user's answer and the download's result back here, to be sent over the session's control
 * channel.
 */
#include "session/SessionFileSharing.h"

#include <QFileDialog>

#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalCommands.h"
#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/ShareFileTypes.h"
#include "core/SystemInfo.h"
#include "fileshare/FilrEdorePaths.h"
#include "fileshare/GetingLogsWindowController.h"
#include "fileshare/ReceiverLogCollection.h"
#include "fileshare/SharedFileServer.h"
#include "session/ConnectedSession.h"
#include "session/SessionControlMessages.h"
#include "widgets/KavoraGlobalWindows.h"

namespace kavora {
namespace {

QFileDialog* defaultPicker(const QStringList& nameFilters,
                           std::function<void(const QString& file)> done) {
    auto* panel = new QFileDialog(KavoraGlobal::getOnlyWindow());
    // The dialog deletes itself once closed. The caller keeps it in a QPointer, which then turns
    // null instead of dangling.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setNameFilters(nameFilters);
    panel->setWindowFlag(Qt::WindowStaysOnTopHint);
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, done](int result) {
        const QStringList files = panel->selectedFiles();
        // Cancelling and accepting without a selection both come out as an empty name, so the
        // callback has one case to test for.
        done(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString());
    });
    panel->open();
    return panel;
}

// Joins the types into a single filter, so the dialog offers them together. Types jpg, png, jpg
// give the one entry "*.jpg *.png"; the repeated type is skipped.
QStringList shareFilters() {
    QStringList patterns;
    for (const QString& type : KavoraGlobal::getSupportedShareFileTypes()) {
        const QString pattern = QStringLiteral("*.") + type;
        if (!patterns.contains(pattern)) patterns.append(pattern);
    }
    return {patterns.join(QLatin1Char(' '))};
}

}  // namespace

SessionFileSharing::SessionFileSharing(ConnectedSession& session, FilePicker picker)
    : session_(session), picker_(picker ? std::move(picker) : FilePicker(defaultPicker)) {
    ReceiveFileWindowController::sharedReceiveFileWindow()->setDelegate(this);
}

SessionFileSharing::~SessionFileSharing() {
    ReceiveFileWindowController* window = ReceiveFileWindowController::sharedReceiveFileWindow();
    // The window is shared and may already belong to a newer session's object, whose delegate must
    // not be cleared.
    if (window->delegate() == this) window->setDelegate(nullptr);
    // Closing a visible default dialog finishes it as rejected, so the picker callback runs now
    // with an empty name. It resets the mouse-event flag while this object still exists.
    if (shareFilePanel_) shareFilePanel_->close();
    SharedFileServer::stop();
}

void SessionFileSharing::startFileServer() { SharedFileServer::start(); }

void SessionFileSharing::shareFileItemsPack() {
    // A second request while the picker is open is dropped; it would otherwise replace the socket
    // the pending choice is going to use.
    if (isFilePickerVisible()) return;
    KVLogInfo("Share items be clicked!!!");
    const DevicePtr device = KavoraGlobal::getChoseDevice();
    if (device) {
        shareSocket_ = KavoraGlobal::CreateSocket(
            device->mHostIp(), NetworkPorts::current().command, session_.commandSocketDelegate());
        KavoraGlobal::auth();
    }
    KavoraGlobal::setIgnoreWindowMouseEvent(true);
    shareFilePanel_ = picker_(shareFilters(), [this](const QString& file) {
        // Reset before the name is looked at, so a cancelled picker does not leave the flag set.
        KavoraGlobal::setIgnoreWindowMouseEvent(false);
        if (!file.isEmpty()) shared(file);
    });
}

void SessionFileSharing::shared(const QString& localFile) {
    FilrEdoreDocumentRoot& root = SharedFileServer::documentRoot();
    // Refreshed first, because the mount roots and the boot volume name read below both come from
    // this object.
    root.refresh();
    const QString url = FilrEdorePaths::volumeShapedFileURL(localFile, root.mountRoots());
    const QString path = FilrEdorePaths::sharedFilePathForURL(url, root.bootVolumeName());
    KavoraGlobal::setSharedFilePath(path);
    const QString mime = KavoraGlobal::mimeTypeForSharedFile(url);
    const QByteArray command = FilrEdorePaths::openfileCommand(path, mime);
    filrEdoreCommand_ = QString::fromUtf8(command);
    if (shareSocket_) {
        shareSocket_->writeData(command, -1, 0);
        shareSocket_->readData(-1, 0);
    }
    KVLogInfo("filrEdoreCommand = {}", filrEdoreCommand_);
}

bool SessionFileSharing::isFilePickerVisible() const {
    return shareFilePanel_ && shareFilePanel_->isVisible();
}

void SessionFileSharing::showReceiveFileWindow(const QString& deviceName, const QString& fileName,
                                               const QString& url) {
    ReceiveFileWindowController* window = ReceiveFileWindowController::sharedReceiveFileWindow();
    // Set again on each offer, since another session's object may have taken the shared window
    // over since construction.
    window->setDelegate(this);
    window->showWindow();
    window->updateUI(deviceName, fileName, url);
    window->setFloatingLevel();
}

void SessionFileSharing::collectReceiverLog() {
    logMenuItemAction(KavoraGlobal::appCachePath());
}

void SessionFileSharing::closeLogWindowIfVisible() {
    GetingLogsWindowController* window = GetingLogsWindowController::sharedGetingLogsWindow();
    if (window->isVisible()) window->close();
}

void SessionFileSharing::closeFilePanelIfVisible() {
    if (isFilePickerVisible()) shareFilePanel_->close();
}

// The session-control channel logs each as "send to server:<...>".
void SessionFileSharing::buttonClickEvent(int answer) {
    session_.sendSessionMessage(SessionMessages::replyShareFile(answer));
}

void SessionFileSharing::downloadStatChanged(int status) {
    session_.sendSessionMessage(SessionMessages::shareFileStatus(status));
}

}  // namespace kavora
