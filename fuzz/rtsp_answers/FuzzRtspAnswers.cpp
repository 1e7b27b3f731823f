// What a receiver sends on the mirroring control connection, in reads as FuzzInput.h cuts it: the
// answers' framing, then what the client reads out of them: the CSeq, the audio data port of a
// SETUP answer (text with a NUL in it included), an encoder change in an OPTIONS answer, and the
// encoded size, rates and key-frame rule the change leads to. The answers must not depend on the
// reads' sizes (as long as no header passes the cap, whose drop takes what has come), and no body
// may pass its cap.
#include <QStringDecoder>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "mirroring/EncoderSettings.h"
#include "mirroring/KeyFramePolicy.h"
#include "mirroring/MirrorControlMessages.h"
#include "mirroring/RtspAnswerReader.h"

namespace {

using kavora::EncoderRequest;
using kavora::RtspAnswerReader;

// What the video session makes of a change, for a few captures: every side even, above zero and
// no larger than the capture's (rounded up to even); rates as the table says.
void apply(const EncoderRequest& request) {
    if (request.size) {
        const EncoderRequest::Size& size = *request.size;
        if (size.width < kavora::kMinEncoderSide || size.width > kavora::kMaxEncoderSide ||
            size.height < kavora::kMinEncoderSide || size.height > kavora::kMaxEncoderSide ||
            size.fps < 1 || size.fps > kavora::kMaxFps ||
            (size.bitrate != 0 &&
             (size.bitrate < kavora::kMinBitrate || size.bitrate > kavora::kMaxBitrate)))
            __builtin_trap();
        for (const QSize capture : {QSize(1920, 1080), QSize(1080, 1920), QSize(2880, 1800),
                                    QSize(641, 479), QSize(2, 2)}) {
            const QSize encoded = kavora::encoderChangeSize(capture, size.width, size.height);
            if (encoded.width() < 2 || encoded.height() < 2 || encoded.width() % 2 != 0 ||
                encoded.height() % 2 != 0 || encoded.width() > capture.width() + 1 ||
                encoded.height() > capture.height() + 1)
                __builtin_trap();
            const kavora::EncoderRates rates = kavora::encoderRates(encoded.height(), size.bitrate);
            if (rates.averageBitRate <= 0) __builtin_trap();
        }
    }
    kavora::KeyFramePolicy policy;
    if (request.idrReq) policy.setIdrReq(*request.idrReq);
    if (request.idrInterval) policy.setIdrInterval(*request.idrInterval);
    for (const std::uint64_t now : {0ull, 1ull, 3000ull, 1ull << 40, ~0ull})
        (void)policy.decide(now);
}

bool same(const std::vector<RtspAnswerReader::Answer>& a,
          const std::vector<RtspAnswerReader::Answer>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].head != b[i].head || a[i].body != b[i].body ||
            a[i].bodySkipped != b[i].bodySkipped)
            return false;
    return true;
}

void readOut(const RtspAnswerReader::Answer& answer) {
    if (answer.body.size() > RtspAnswerReader::kMaxBodyBytes ||
        (answer.bodySkipped && !answer.body.isEmpty()) || !answer.head.endsWith("\r\n\r\n"))
        __builtin_trap();
    (void)kavora::mirrorcontrol::audioDataPort(answer.body);
    if (const auto cseq = RtspAnswerReader::cseq(answer.head);
        cseq && (*cseq < -1 || *cseq > 65535))
        __builtin_trap();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString whole = utf8(answer.head + answer.body);
    if (utf8.hasError()) return;
    const QString body = answer.bodySkipped ? QString() : QString::fromUtf8(answer.body);
    if (const auto request = kavora::mirrorcontrol::encoderChange(body, whole)) apply(*request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = kavora::fuzz::StreamInReads::of(data, size);
    if (!input) return 0;
    RtspAnswerReader whole;
    const std::vector<RtspAnswerReader::Answer> atOnce = whole.feed(input->stream);
    RtspAnswerReader pieces;
    std::vector<RtspAnswerReader::Answer> inReads;
    input->forEachRead([&](const QByteArray& read) {
        for (auto& answer : pieces.feed(read))
            inReads.push_back(std::move(answer));
    });
    if (input->stream.size() <= RtspAnswerReader::kMaxHeadBytes && !same(atOnce, inReads))
        __builtin_trap();
    for (const auto& answer : atOnce)
        readOut(answer);
    return 0;
}
