// What a receiver sends on the direct-cast channel (RTSP answers with the receiver's JSON
// commands among them), in reads as FuzzInput.h cuts it: the channel's object framing, then the
// command of every object. The objects must not depend on the reads' sizes, also with a small
// cap, under which no object and nothing waiting may pass it.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "core/MessageFramer.h"
#include "session/DirectCastChannel.h"

using kavora::MessageFramer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = kavora::fuzz::StreamInReads::of(data, size);
    if (!input) return 0;
    for (const qsizetype cap : {MessageFramer::kDefaultMaxSize, qsizetype(40)}) {
        MessageFramer whole(MessageFramer::Framing::JsonObjects, cap);
        const QList<QByteArray> atOnce = whole.append(input->stream);
        const QList<QByteArray> objects =
            input->framed(MessageFramer(MessageFramer::Framing::JsonObjects, cap));
        if (objects != atOnce) __builtin_trap();
        for (const QByteArray& object : objects) {
            // Braces and brackets count alike: broken JSON may close at a bracket.
            if (object.size() > cap || !object.startsWith("{\"") ||
                !(object.endsWith('}') || object.endsWith(']')))
                __builtin_trap();
            (void)kavora::directCastCommand(object);
        }
    }
    return 0;
}
