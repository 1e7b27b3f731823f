// The session's side of its two channels: what each message of the receiver does to the
// session, and the reconnection's aftermath. Everything here runs on the main thread.
#include <QJsonObject>
#include <QPointer>

#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalSockets.h"
#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "platform/AsyncSocket.h"
#include "platform/NotificationCenter.h"
#include "preview/PreviewNotifications.h"
#include "session/ConnectedSession.h"
#include "session/SessionControlMessages.h"
#include "session/SessionView.h"
#include "widgets/ReceiverCastRequestWindowController.h"

namespace kavora {

// Channel messages can be sent before the session-control channel is made or after it is released.
// Without a channel the message is dropped, not queued for later.
void ConnectedSession::sendSessionMessage(const QJsonObject& message) {
    if (masterControl_) masterControl_->sendMessage(message);
}

void ConnectedSession::packReplyInfoToReceiver() {
    if (masterControl_) masterControl_->packReplyInfoToReceiver();
}

// The port comes from the current NetworkPorts and the address from the caller. The delegate is a
// member of the session, so its address is valid only as long as the session exists.
void ConnectedSession::adjustSockConfig(const QString& address) {
    KavoraGlobal::CreateSocket(address, NetworkPorts::current().command, &commandSocketReader_);
}

void ConnectedSession::CommandSocketReader::socketDidReadData(AsyncSocket*, const QByteArray& data,
                                                              long tag) {
    KVLogDebug("command socket reply (tag {}): {}", tag, log::receiverText(data.trimmed()));
}

// A close without an error leaves no log line. Nothing is reopened here:
// sessionControlDidReconnect checks the command socket and makes a new one if needed.
void ConnectedSession::CommandSocketReader::socketDidDisconnect(
    AsyncSocket*, const std::optional<SocketError>& error) {
    if (error) KVLogInfo("command socket lost: {}", error->message);
}

void ConnectedSession::sessionControlDidReceive(SessionMessageKind kind,
                                                const QJsonObject& message) {
    // A message may still arrive once the session has ended. It must not touch the parts or the
    // screen then.
    if (ended_) return;
    switch (kind) {
        case SessionMessageKind::ReplyHeartbeat:
            replyHeartbeat(message);
            break;
        case SessionMessageKind::ReplyClientInfo:
            replyClientInfo(message);
            break;
        case SessionMessageKind::DisconnectClient:
            disconnectClient();
            break;
        case SessionMessageKind::ReplyCastRequest:
            moderator_->replyCastRequest(jsonInteger(message, QStringLiteral("replyCastRequest")));
            break;
        case SessionMessageKind::InviteCast:
            moderator_->inviteCast(jsonText(message, QStringLiteral("inviteCast")));
            break;
        case SessionMessageKind::CancelCastInvite:
            moderator_->cancelCastInvite();
            break;
        case SessionMessageKind::ReportInfo:
            reportInfo(message);
            break;
        case SessionMessageKind::ReplyExitFullscreen:
            break;
        case SessionMessageKind::RequestShareFile: {
            const ShareFileOffer offer = readRequestShareFile(message);
            KVLogInfo("server share file name = {}, url = {}, mime = {}",
                      log::receiverText(offer.name), log::receiverText(offer.url),
                      log::receiverText(offer.mime));
            // No device may be chosen any more; the window then gets an empty sender name instead
            // of a null pointer being read.
            const DevicePtr device = KavoraGlobal::getChoseDevice();
            fileSharing_->showReceiveFileWindow(device ? device->mDevicename() : QString(),
                                                offer.name, offer.url);
            break;
        }
        case SessionMessageKind::ReplySafeModeCastRequest:
            moderator_->replySafeModeCastRequest(
                jsonInteger(message, QStringLiteral("replySafeModeCastRequest")),
                jsonInteger(message, QStringLiteral("castType")));
            break;
    }
}

// Compares the reply with the values stored from the heartbeat before, acts on the differences,
// and stores the new values last. With a stored cast mode of 4 in the waiting room, a reply of 1
// leaves the waiting room; the next reply of 1 finds 1 stored and does nothing. Storing the mode
// first would hide that change.
void ConnectedSession::replyHeartbeat(const QJsonObject& message) {
    const ReplyHeartbeat reply = readReplyHeartbeat(message);
    if (KavoraGlobal::getCastMode() == 4 && reply.castMode != 4 &&
        KavoraGlobal::getIsWaitingRoomState())
        moderator_->exitWaitingRoomStatePack(0);
    // Posted for each reply that matches, not only for the first one, so observers must cope with
    // repeats.
    if (reply.mirrorMode == 2 && KavoraGlobal::getIsAnnotation())
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kMirrorModeBecomeOnlyView));
    if (reply.mirrorMode == 0 && isPreviewOpen()) {
        closePreviewWindows();
        creatWarnWindow(QStringLiteral("Master_Forbid"), QStringLiteral("ConfirmButton"),
                        QStringLiteral("cast_isIfp_forbid"));
    }
    if (KavoraGlobal::getIsCasting()) castControl_->setCastScreenMultiScreen(reply.multiScreen);
    castControl_->setCastScreenFullScreenState(reply.castState);
    // Heartbeats repeat the same value, so the flags keep one request from being carried out
    // twice. isNeedEnterPreview_ marks a request already under way, and isExitPreviewFlag_ holds
    // off opening while it is set.
    if (reply.mirrorControl == 1 && !isPreviewOpen() && !isExitPreviewFlag_ &&
        !isNeedEnterPreview_) {
        // Set before either branch runs. When a cast has to stop first, the flag stays set, so the
        // next heartbeat with 1 does not stop the cast again; without a cast it is cleared as soon
        // as startIfpOperator returns.
        isNeedEnterPreview_ = true;
        if (KavoraGlobal::getIsCasting()) {
            // The preview follows once the main window is focused again.
            castControl_->stopCastOperatorForMirrorControl();
        } else {
            castControl_->startIfpOperator();
            isNeedEnterPreview_ = false;
        }
    } else if (reply.mirrorControl == 0 && isPreviewOpen() && !isStartPreviewFlag_) {
        // Not reached while isStartPreviewFlag_ is set, so a reply that still says 0 cannot close
        // a preview in the 3 s after that flag was set.
        closePreviewWindows();
    }
    KavoraGlobal::setCastMode(reply.castMode);
    KavoraGlobal::setMultiScreen(reply.multiScreen);
    KavoraGlobal::setMirrorMode(reply.mirrorMode);
    KavoraGlobal::setCastState(reply.castState);
    // The field is optional: a reply without it keeps the last known state, which is -1 until one
    // arrives.
    if (reply.hardCodeState) currentHardCodeState_ = *reply.hardCodeState;
}

void ConnectedSession::replyClientInfo(const QJsonObject& message) {
    const ReplyClientInfo info = readReplyClientInfo(message);
    KavoraGlobal::setServerRotation(info.rotation);
    KVLogInfo("replyClientInfo rotation = {}", info.rotation);
    // A receiver that does not send the field counts as 1, so the preview choice is shown below;
    // only an explicit 0 hides it.
    supportMirrorType_ = info.supportMirror.value_or(1);
    KavoraGlobal::setServerPlatform(info.platform);
    KVLogInfo("flavor = {},serverPlatform = {}", log::receiverText(info.flavor),
              log::receiverText(info.platform));
    KavoraGlobal::setIsSafeMode(info.safeMode);
    isSafeMode_ = info.safeMode;
    KVLogInfo("safe Mode = {}", info.safeMode ? 1 : 0);

    KavoraGlobal::setChoseDeviceName(info.deviceName);
    showReceiverName(info.deviceName);
    view_.showPreviewChoice(supportMirrorType_ != 0);
}

void ConnectedSession::reportInfo(const QJsonObject& message) {
    const ReportInfo info = readReportInfo(message);
    KavoraGlobal::setServerRotation(info.rotation);
    KVLogInfo("reportInfo rotation = {}", info.rotation);
    KavoraGlobal::setChoseDeviceName(info.deviceName);
    showReceiverName(info.deviceName);
    // Runs after the global rotation is stored, so code reached from here reads the new value.
    castControl_->serverRotationChangedOperatePack(info.rotation);
}

void ConnectedSession::disconnectClient() {
    // The flag is false only while the teardown runs, which tells its readers that the receiver
    // ended the session. Code that runs later reads true again, so it has to be read during the
    // call.
    isIniativeDisconnect_ = false;
    cast_disConnectOperator();
    isIniativeDisconnect_ = true;
}

void ConnectedSession::sessionControlDidReconnect() {
    if (ended_) return;
    judgeIfpReconnect();
    // A command socket that survived the interruption is kept; only a lost one is made again.
    if (!KavoraGlobal::isSocketConnected(host_)) adjustSockConfig(host_);
}

// Same teardown as disconnectClient, but isIniativeDisconnect_ is left as it is.
void ConnectedSession::sessionControlDidGiveUp() {
    cast_disConnectOperator();
}

void ConnectedSession::judgeIfpReconnect() {
    if (!isPreviewOpen()) return;
    previewWindows_.bringToFront(KavoraGlobal::getServerRotation(), false,
                                 "judgeIfpReconnect get server rotation error!");
    // Only V2 previews are connected to the host again; others are just brought to the front.
    if (KavoraGlobal::getIsSupportHostPreviewV2()) previewWindows_.reconnect(host_);
}

void ConnectedSession::directCastDidReceiveCommand(std::int64_t command) {
    if (ended_) return;
    if (command == kDirectCastStartCommand && !KavoraGlobal::getIsCasting()) {
        if (!KavoraGlobal::getIsAutoConnect() || receiverCast_ == ReceiverCast::Allowed) {
            startReceiverCast();
            // Reached in an automatically connected session without permission. A start command
            // while the question is open, or after a refusal, is ignored; after a yes, later start
            // commands cast at once.
            return;
        }
        // Nobody chose this receiver: the user is asked once whether it may show the screen.
        if (receiverCast_ != ReceiverCast::NotAsked) return;
        // Set before asking, because the answer may come during the call and must not be
        // overwritten by Asking.
        receiverCast_ = ReceiverCast::Asking;
        const DevicePtr device = KavoraGlobal::getChoseDevice();
        const QString name = device ? device->mDevicename() : host_;
        // The answer can come long after the question, so it holds a guarded pointer that turns
        // null when the session is destroyed.
        auto answer = [session = QPointer<ConnectedSession>(this)](bool allowed) {
            if (!session || session->ended_) return;
            session->receiverCast_ = allowed ? ReceiverCast::Allowed : ReceiverCast::Refused;
            // A cast may have begun while the question was open. The permission is still kept, but
            // no second cast is started.
            if (allowed && !KavoraGlobal::getIsCasting()) session->startReceiverCast();
        };
        if (services_.askReceiverCast) {
            services_.askReceiverCast(name, answer);
        } else {
            ReceiverCastRequestWindowController::sharedReceiverCastRequestWindow()->ask(name,
                                                                                        answer);
        }
    } else if (command == kDirectCastStopCommand && KavoraGlobal::getIsCasting()) {
        // Stops whichever cast is running, including one the user started.
        castControl_->cast_stopCastOperator();
    }
}

void ConnectedSession::startReceiverCast() {
    // The cast view controller is made on first need and must exist before the cast starts; a
    // later cast uses the one already there.
    if (!castControl_->hasCastViewController()) castControl_->createCastViewController();
    castControl_->startCastOperator(1);
}

}  // namespace kavora
