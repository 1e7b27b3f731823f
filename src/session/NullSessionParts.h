#pragma once
// The parts a session runs with while the application has none of its own for them: nothing
// happens, and where the user asked for something the log says once that it is not built yet.
// The tips the session screen shows by itself still show.
#include "session/AuthorizationSession.h"
#include "session/FileSharing.h"
#include "session/ModeratorRules.h"

namespace kavora {

class NullModeratorRules : public ModeratorRules {
public:
    void replyCastRequest(std::int64_t) override {}
    void inviteCast(const QString&) override {}
    void cancelCastInvite() override {}
    void replySafeModeCastRequest(std::int64_t, std::int64_t) override {}
    void enterWaitingRoomStatePack() override;
    void exitWaitingRoomStatePack(int) override {}
    void updateWaitingRoomRelateUI(bool) override {}
    void closeInteractionTipWindow() override {}
    void iniativeCancelRequest(const QString&) override {}
    void confirmInviteCast() override {}
    void cancelInviteCast() override {}
    void closeRequestWindow() override {}
    void stopRequestInteractionTipWindowTimer() override {}
    bool isCancelled(ModeratorRequest) const override { return false; }
    void clearCancel(ModeratorRequest) override {}
};

class NullAuthorizationSession : public AuthorizationSession {
public:
    void v3_StartAuthPack(int kind) override;
    void v3_StopAuthPack(int) override {}
};

class NullFileSharing : public FileSharing {
public:
    void startFileServer() override {}
    void shareFileItemsPack() override;
    bool isFilePickerVisible() const override { return false; }
    void showReceiveFileWindow(const QString& deviceName, const QString& fileName,
                               const QString& url) override;
    void collectReceiverLog() override;
    void closeLogWindowIfVisible() override {}
    void closeFilePanelIfVisible() override {}
};

}  // namespace kavora
