// What a receiver sends on the session-control channel, in reads as FuzzInput.h cuts it: the
// channel's line framing, then every line parsed and told by its keys, and the fields the
// session reads out of each kind. The lines must not depend on the reads' sizes, also with a
// small cap, under which no line and nothing waiting may pass it.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "core/MessageFramer.h"
#include "session/SessionControlChannel.h"
#include "session/SessionControlMessages.h"

namespace {

using kavora::MessageFramer;
using kavora::SessionMessageKind;

void readOut(const QByteArray& raw) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty()) return;
    const auto message = kavora::parseSessionMessage(line);
    if (!message) return;
    const QJsonObject& object = message->object;
    switch (message->kind) {
        case SessionMessageKind::ReplyHeartbeat:
            (void)kavora::readReplyHeartbeat(object);
            break;
        case SessionMessageKind::ReplyClientInfo:
            (void)kavora::readReplyClientInfo(object);
            break;
        case SessionMessageKind::ReportInfo:
            (void)kavora::readReportInfo(object);
            break;
        case SessionMessageKind::RequestShareFile:
            (void)kavora::readRequestShareFile(object);
            break;
        case SessionMessageKind::ReplyCastRequest:
            (void)kavora::jsonInteger(object, QStringLiteral("replyCastRequest"));
            break;
        case SessionMessageKind::InviteCast:
            (void)kavora::jsonText(object, QStringLiteral("inviteCast"));
            break;
        case SessionMessageKind::ReplySafeModeCastRequest:
            (void)kavora::jsonInteger(object, QStringLiteral("replySafeModeCastRequest"));
            (void)kavora::jsonInteger(object, QStringLiteral("castType"));
            break;
        default:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = kavora::fuzz::StreamInReads::of(data, size);
    if (!input) return 0;
    for (const qsizetype cap : {kavora::SessionControlChannel::kMaxLine, qsizetype(40)}) {
        MessageFramer whole(MessageFramer::Framing::Lines, cap);
        const QList<QByteArray> atOnce = whole.append(input->stream);
        const QList<QByteArray> lines =
            input->framed(MessageFramer(MessageFramer::Framing::Lines, cap));
        if (lines != atOnce) __builtin_trap();
        for (const QByteArray& line : lines) {
            if (line.size() > cap || line.contains('\n')) __builtin_trap();
            if (cap == kavora::SessionControlChannel::kMaxLine) readOut(line);
        }
    }
    return 0;
}
