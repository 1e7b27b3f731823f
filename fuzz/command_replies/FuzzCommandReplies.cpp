// What a receiver answers on its command port during the connection handshake, in reads as
// FuzzInput.h cuts it: the reply framing of the handshake, then every line told by its keys or
// texts, as the list screen (which asks for the product type) and the search screen read it.
// The same framing with a small cap shows that no reply and nothing waiting passes the cap.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "core/MessageFramer.h"
#include "discovery/CommandReply.h"

namespace {

using kavora::MessageFramer;

void readReply(const QByteArray& line) {
    for (const bool productTypeAsked : {true, false}) {
        const auto reply = kavora::classifyCommandReply(line, productTypeAsked);
        if (reply && reply->kind == kavora::CommandReply::Kind::ProductType && !productTypeAsked)
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = kavora::fuzz::StreamInReads::of(data, size);
    if (!input) return 0;
    MessageFramer handshake(MessageFramer::Framing::Replies);
    constexpr qsizetype kSmallCap = 48;
    MessageFramer small(MessageFramer::Framing::Replies, kSmallCap);
    input->forEachRead([&](const QByteArray& read) {
        for (const QByteArray& line : handshake.append(read))
            readReply(line);
        for (const QByteArray& line : small.append(read))
            if (line.size() > kSmallCap || line.isEmpty()) __builtin_trap();
        if (small.pendingSize() > kSmallCap) __builtin_trap();
    });
    return 0;
}
