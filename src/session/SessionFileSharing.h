#pragma once
// File sharing as a session runs it (its FileSharing): the process's file server started with
// the session, the picker that names one file to the receiver with the Openfile command, the
// answers to a file the receiver offers, and the Log item. Main thread only.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "core/KavoraGlobalSockets.h"
#include "fileshare/ReceiveFileWindowController.h"
#include "session/FileSharing.h"

class QFileDialog;

namespace kavora {

class ConnectedSession;

class SessionFileSharing : public QObject, public FileSharing, public ReceiveFileWinOperator {
public:
    // The picker: shows itself without blocking and calls back with the chosen file (empty when
    // none was chosen). The default is a file dialog over the main window.
    using FilePicker = std::function<QFileDialog*(const QStringList& nameFilters,
                                                  std::function<void(const QString& file)> done)>;

    explicit SessionFileSharing(ConnectedSession& session, FilePicker picker = {});
    ~SessionFileSharing() override;

    void startFileServer() override;
    void shareFileItemsPack() override;
    bool isFilePickerVisible() const override;
    void showReceiveFileWindow(const QString& deviceName, const QString& fileName,
                               const QString& url) override;
    void collectReceiverLog() override;
    void closeLogWindowIfVisible() override;
    void closeFilePanelIfVisible() override;

    void buttonClickEvent(int answer) override;
    void downloadStatChanged(int status) override;

    // The command of the last share.
    const QString& filrEdoreCommand() const { return filrEdoreCommand_; }

private:
    void shared(const QString& localFile);

    ConnectedSession& session_;
    FilePicker picker_;
    QPointer<QFileDialog> shareFilePanel_;
    KavoraGlobal::SocketPtr shareSocket_;
    QString filrEdoreCommand_;
};

}  // namespace kavora
