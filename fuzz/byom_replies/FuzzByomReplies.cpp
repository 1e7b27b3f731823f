// What a receiver answers on the first camera-control port, in receives as FuzzInput.h cuts it
// (at most 2047 bytes each, as the protocol's buffer takes them): every receive read as one
// reply, the permission and availability carried from one to the next. The permission only
// ever holds -1, 0 or 1.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzInput.h"
#include "byom/ByomMessages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The bridge log finds no folder it could make (so it keeps no file), its echo goes nowhere.
    ::setenv("XDG_CACHE_HOME", "/dev/null/no-cache", 1);
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto input = kavora::fuzz::StreamInReads::of(data, size);
    if (!input) return 0;
    input->readSize = std::min<qsizetype>(input->readSize * 8, kavora::kByomBufferSize - 1);
    kavora::ByomReplyValues values{-1, 0};
    input->forEachRead([&](const QByteArray& reply) {
        kavora::parseByomReply(reply.constData(), static_cast<std::size_t>(reply.size()), values,
                               0);
        if (values.allowed < -1 || values.allowed > 1) std::abort();
    });
    return 0;
}
