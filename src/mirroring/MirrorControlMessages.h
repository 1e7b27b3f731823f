#pragma once
// The messages of the mirroring control connection: RTSP-style requests whose bodies are binary
// property lists, and what the client reads out of the receiver's answers.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <optional>

#include "mirroring/EncoderSettings.h"

namespace kavora::mirrorcontrol {

inline constexpr char kUserAgent[] = "Kavora (Kavora 1.0)";
// Stream types of the SETUP and TEARDOWN bodies, and the audio format (AAC-ELD).
inline constexpr std::uint64_t kVideoStreamType = 110;
inline constexpr std::uint64_t kAudioStreamType = 96;
inline constexpr std::uint64_t kAudioFormatAacEld = 0x1000000;

// "<method> rtsp://<host> RTSP/1.0", CSeq, AspectRatio (when given), Content-Length (with a
// body), User-Agent, the extra headers in order, the empty line, the body.
QByteArray buildRequest(const QString& method, const QString& host, std::uint16_t cseq,
                        std::optional<std::int64_t> aspectRatio, const QByteArray& body,
                        const QList<QPair<QString, QString>>& extraHeaders = {});

// {"streams": [{"type": 110, "MacOSXStream": true, "machine_name": <UTF-8 bytes as data>,
//  "extend_screen": 1 (only when extendScreen)}]}
QByteArray videoSetupBody(const QString& senderName, bool extendScreen);
// {"streams": [{"type": 96, "audioFormat": 16777216}]}
QByteArray audioSetupBody();
// {"streams": [{"type": 110}]}
QByteArray teardownBody();

// "dataPort" of the first stream of an audio SETUP answer's property list (any format); none
// when the body is no property list or the value is missing or not a number. The value is
// returned as it stands: the caller checks the range.
std::optional<std::int64_t> audioDataPort(const QByteArray& body);

// The encoder change that an OPTIONS answer's JSON body asks for ("casting_win_width",
// "casting_win_height", "Framerate", "bitrate", "i-interval", "idr_req"; numbers or numeric
// text): the key-frame values as given (0 when missing), the size as checkedEncoderSize leaves
// it. None (logged) when the body is no JSON object, when the size, frame rate or feature word is
// missing or 0, or when bit 0 of the feature word is clear. wholeAnswer is what the log shows.
std::optional<EncoderRequest> encoderChange(const QString& body, const QString& wholeAnswer);

// What one heartbeat tick does, from the heartbeats that went unanswered so far and the writes
// waiting behind the one in progress: more than five unanswered ends the connection; while two
// or more writes wait the tick neither sends nor counts (the link is busy, not dead); otherwise
// it counts one more and sends OPTIONS.
enum class HeartbeatTick { Send, Skip, TimedOut };
HeartbeatTick heartbeatTick(std::int64_t unanswered, int waitingWrites);

}  // namespace kavora::mirrorcontrol
