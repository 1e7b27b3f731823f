#pragma once
// The floating window in which the user answers a file that the receiver offers: Save, Cancel,
// or no answer within the answer time. Save asks where to store the file and downloads it
// there. One window for the whole process; it reports to the current session through its
// delegate. Main thread only.
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "fileshare/KVSessionDownloader.h"
#include "widgets/TipWindow.h"

class QLabel;

namespace kavora {

class FlatButton;

// The answers of the window, in the values the receiver is sent.
class ReceiveFileWinOperator {
public:
    virtual ~ReceiveFileWinOperator() = default;
    // 0 refused or the save cancelled, 1 a place to save was chosen, 2 no answer in time.
    virtual void buttonClickEvent(int answer) = 0;
    // 0 the download failed, 1 it completed.
    virtual void downloadStatChanged(int status) = 0;
};

class ReceiveFileWindowController : public TipWindow {
    Q_OBJECT
public:
    static ReceiveFileWindowController* sharedReceiveFileWindow();

    // Asks where to save: the proposed name in, the chosen path out (empty: cancelled). The
    // default is a save dialog over the main window.
    using SavePanel = std::function<QString(const QString& proposedName)>;
    void setSavePanel(SavePanel panel) { savePanel_ = std::move(panel); }
    // Where the downloads keep their length cache and partial records (default: the user's).
    void setCacheFolder(const QString& folder) { cacheFolder_ = folder; }

    void setDelegate(ReceiveFileWinOperator* delegate) { delegate_ = delegate; }
    ReceiveFileWinOperator* delegate() const { return delegate_; }

    // Fills the window; nothing unless all three are given. The offered name is kept as a
    // plain base name (no folders, no control characters).
    void updateUI(const QString& serverName, const QString& fileName, const QString& url);
    // Shows the window and restarts the answer timer.
    void showWindow();

    void startShowTimer();
    void stopShowTimer();
    void showTimerOutPack();
    void cancelBtnClickAction();
    void saveBtnClickAction();

    QLabel* receiveTipsLabel() const { return receiveTipsLabel_; }
    QLabel* receiveFileNameLabel() const { return receiveFileNameLabel_; }
    FlatButton* cancelBtn() const { return cancelBtn_; }
    FlatButton* saveBtn() const { return saveBtn_; }
    const QString& fileName() const { return fileName_; }
    bool isTimerRunning() const { return showTimer_.isActive(); }
    // The last download started here, while it runs.
    KVSessionDownloader* downloader() const { return downloader_; }

    // The offered name as a file name of its own.
    static QString safeBaseName(const QString& offered);

private:
    friend ReceiveFileWindowController* sharedWindow<ReceiveFileWindowController>();
    ReceiveFileWindowController();
    void answer(int value);
    void downloadTo(const QString& url, const QString& path);
    void forget(KVSessionDownloader* downloader);

    QLabel* receiveTipsLabel_ = nullptr;
    QLabel* receiveFileNameLabel_ = nullptr;
    FlatButton* cancelBtn_ = nullptr;
    FlatButton* saveBtn_ = nullptr;
    ReceiveFileWinOperator* delegate_ = nullptr;
    SavePanel savePanel_;
    QString cacheFolder_;
    QString fileName_;
    QString fileUrlStr_;
    QString currentServerName_;
    QTimer showTimer_;
    KVSessionDownloader* downloader_ = nullptr;
    std::vector<std::unique_ptr<KVSessionDownloader>> running_;
};

}  // namespace kavora
