#pragma once
// Broken contracts of the stream server: a missing object argument or a call outside the stated
// conditions is a programming fault (no network input reaches these checks), so the process ends
// with the place and the condition on standard error.
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void streamserver_contract_failed(const char* condition, const char* file,
                                                      int line) {
    std::fprintf(stderr, "%s:%d: broken contract: %s\n", file, line, condition);
    std::abort();
}

#define STREAMSERVER_REQUIRE(condition) \
    ((condition) ? static_cast<void>(0) \
                 : streamserver_contract_failed(#condition, __FILE__, __LINE__))
