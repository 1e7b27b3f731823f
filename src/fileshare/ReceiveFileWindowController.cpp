/*
 * Puts a file offer to the user and turns the outcome into an answer for the delegate. updateUI
 * stores the offer, showWindow starts the clock, and a button or the timeout ends the wait; Save
 * goes on to the panel and, once a path is chosen, to a download. Downloads do not depend on the
 * offer on display: running_ owns them, several may run at once, and each is removed after its
 * completion. The delegate is read at the moment of each report, so a replaced one gets the later
 * reports.
 */
#include "fileshare/ReceiveFileWindowController.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "core/Timings.h"
#include "widgets/FlatButton.h"
#include "widgets/KavoraGlobalWindows.h"

namespace kavora {
namespace {

QString defaultSavePanel(const QString& proposedName) {
    QFileDialog dialog(KavoraGlobal::getOnlyWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.selectFile(proposedName);
    dialog.setWindowModality(Qt::WindowModal);
    // exec runs its own event loop, so timers and network events are still handled while the
    // dialog is open.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

ReceiveFileWindowController* ReceiveFileWindowController::sharedReceiveFileWindow() {
    return sharedWindow<ReceiveFileWindowController>();
}

ReceiveFileWindowController::ReceiveFileWindowController() : savePanel_(defaultSavePanel) {
    receiveTipsLabel_ = new QLabel(this);
    receiveTipsLabel_->setTextFormat(Qt::RichText);
    receiveTipsLabel_->setAlignment(Qt::AlignCenter);
    receiveTipsLabel_->setWordWrap(true);
    receiveFileNameLabel_ = new QLabel(this);
    // The name comes from the other side, so it is shown literally and never read as rich text.
    receiveFileNameLabel_->setTextFormat(Qt::PlainText);
    receiveFileNameLabel_->setAlignment(Qt::AlignCenter);
    cancelBtn_ = new FlatButton(localizedString(QStringLiteral("CancelButton")), this);
    saveBtn_ = new FlatButton(localizedString(QStringLiteral("ReceiveFile_Save")), this);
    connect(cancelBtn_, &FlatButton::clicked, this, [this] { cancelBtnClickAction(); });
    connect(saveBtn_, &FlatButton::clicked, this, [this] { saveBtnClickAction(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancelBtn_);
    buttons->addWidget(saveBtn_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(receiveTipsLabel_);
    layout->addWidget(receiveFileNameLabel_);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    showTimer_.setSingleShot(true);
    showTimer_.setTimerType(Qt::CoarseTimer);
    connect(&showTimer_, &QTimer::timeout, this, [this] { showTimerOutPack(); });
}

// Keeps what follows the last slash, then what follows the last backslash: "a/b\c.txt" becomes
// "b\c.txt" and then "c.txt". A name ending in a separator, such as "a/", leaves nothing and
// becomes "download", as do "." and "..".
QString ReceiveFileWindowController::safeBaseName(const QString& offered) {
    QString name = offered.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    name.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    name = name.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return QStringLiteral("download");
    }
    return name;
}

void ReceiveFileWindowController::updateUI(const QString& serverName, const QString& fileName,
                                           const QString& url) {
    if (serverName.isEmpty() || fileName.isEmpty() || url.isEmpty()) return;
    // A control character stands in for the name so that the text around it can be escaped
    // separately from the coloured part. With a text "From %1:" the mark is at index 5, giving
    // "From ", the escaped name in its span, and ":".
    const QString text =
        localizedString(QStringLiteral("ReceiveFile_Tips")).arg(QStringLiteral("\x01"));
    // The receiver's name in red, the rest as it is; every part shown as plain text.
    const qsizetype at = text.indexOf(QLatin1Char('\x01'));
    QString html = text.left(at).toHtmlEscaped();
    html += QStringLiteral("<span style=\"color: rgb(225, 101, 73)\">%1</span>")
                .arg(serverName.toHtmlEscaped());
    html += text.mid(at + 1).toHtmlEscaped();
    QFont font = receiveTipsLabel_->font();
    font.setPointSize(16);
    receiveTipsLabel_->setFont(font);
    receiveTipsLabel_->setText(html);

    currentServerName_ = serverName;
    fileName_ = safeBaseName(fileName);
    fileUrlStr_ = url;
    receiveFileNameLabel_->setText(fileName_);
}

void ReceiveFileWindowController::showWindow() {
    TipWindow::showWindow();
    // startShowTimer leaves a running timer alone, so without this stop a new offer would inherit
    // the remaining time of the previous one.
    stopShowTimer();
    startShowTimer();
}

void ReceiveFileWindowController::startShowTimer() {
    if (showTimer_.isActive()) return;
    showTimer_.start(static_cast<int>(Timings::current().receiveFileAnswer));
}

void ReceiveFileWindowController::stopShowTimer() {
    showTimer_.stop();
}

void ReceiveFileWindowController::showTimerOutPack() {
    answer(2);
    close();
}

void ReceiveFileWindowController::cancelBtnClickAction() {
    stopShowTimer();
    answer(0);
    close();
}

void ReceiveFileWindowController::saveBtnClickAction() {
    // Stopped before the panel opens; otherwise the timeout could send answer 2 while the user is
    // still choosing a place.
    stopShowTimer();
    close();
    // What is downloaded is what was offered when Save was clicked.
    const QString url = fileUrlStr_;
    // The panel may run an event loop in which updateUI replaces fileUrlStr_, hence the copy of
    // the address taken before it.
    const QString path = savePanel_ ? savePanel_(fileName_) : QString();
    if (path.isEmpty()) {
        answer(0);
        return;
    }
    // The answer goes out before the download starts, so the delegate hears of the choice ahead of
    // any download status.
    answer(1);
    KVLogInfo("savePath ={}", path);
    downloadTo(url, path);
}

void ReceiveFileWindowController::downloadTo(const QString& url, const QString& path) {
    auto report = [this](int status) {
        if (delegate_) delegate_->downloadStatChanged(status);
    };
    auto downloader = KVSessionDownloader::downloadWithURLString(
        url, path, [](std::uint64_t total) { KVLogInfo("totalSize={}", total); },
        [](std::uint32_t chunk, std::uint64_t, std::uint64_t written) {
            KVLogDebug("progress={},alreadyDownloadLength = {}", chunk, written);
        },
        {}, cacheFolder_);
    KVSessionDownloader* raw = downloader.get();
    // Set after creation because the callback needs the downloader's own pointer, and before start
    // so that no ending is missed. Removal is queued because the downloader is still running this
    // callback; erasing it here would destroy it under its own feet.
    raw->setCompletion([this, raw, report, path](const std::optional<DownloadError>& error) {
        // An earlier download runs on to its own end; each goes once it has ended.
        QMetaObject::invokeMethod(
            this, [this, raw] { forget(raw); }, Qt::QueuedConnection);
        if (error) {
            KVLogInfo("|||下载发生了错误｜｜｜:{{{}}}", error->message);
            // A cancelled download reports no status to the delegate; other errors report 0.
            if (error->code == DownloadError::kCancelled) {
                KVLogInfo("cancel download by user self");
                return;
            }
            KVLogInfo("download error:{}", error->message);
            report(0);
            return;
        }
        KVLogInfo("{{download end--------------}}");
        report(1);
        if (!QFileInfo::exists(path)) KVLogInfo("download did finish ,but file not exitst");
    });
    // downloader_ only points at the newest download, while running_ holds the ownership.
    downloader_ = raw;
    running_.push_back(std::move(downloader));
    raw->start();
}

void ReceiveFileWindowController::forget(KVSessionDownloader* downloader) {
    // An older download that ends must not clear the pointer to a newer one.
    if (downloader_ == downloader) downloader_ = nullptr;
    std::erase_if(running_, [downloader](const auto& d) { return d.get() == downloader; });
}

void ReceiveFileWindowController::answer(int value) {
    if (delegate_) delegate_->buttonClickEvent(value);
}

}  // namespace kavora
