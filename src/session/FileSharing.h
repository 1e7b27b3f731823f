#pragma once
// Sharing a file with the receiver and receiving one, and collecting the receiver's log, for one
// session. Main thread only.
#include <QString>

namespace kavora {

class FileSharing {
public:
    virtual ~FileSharing() = default;
    // The embedded file server of this session.
    virtual void startFileServer() = 0;
    // The file picker, once the moderator allows the share (the session asks first).
    virtual void shareFileItemsPack() = 0;
    virtual bool isFilePickerVisible() const = 0;
    // The receiver offers a file (shown floating).
    virtual void showReceiveFileWindow(const QString& deviceName, const QString& fileName,
                                       const QString& url) = 0;
    // The gear menu's Log item on the session screens: the receiver's log.
    virtual void collectReceiverLog() = 0;
    virtual void closeLogWindowIfVisible() = 0;
    virtual void closeFilePanelIfVisible() = 0;
};

}  // namespace kavora
