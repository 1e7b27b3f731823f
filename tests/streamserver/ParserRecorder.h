#pragma once
// Records what a parser delivers as a list of events. Consecutive spans of one kind are joined,
// so a piece split over calls reads the same as a piece delivered whole.
#include <string>
#include <vector>

#include "streamserver/http_parser.h"

namespace kavora::test {

struct ParserRecorder {
    enum Slot { kBegin, kUrl, kField, kValue, kHeadersComplete, kBody, kComplete };
    struct Event {
        Slot slot;
        std::string text;
        bool operator==(const Event&) const = default;
    };

    std::vector<Event> events;
    int failing = -1;  // the slot that answers -1
    int headersCompleteAnswer = 0;

    http_parser parser{};
    http_parser_callbacks callbacks{};

    explicit ParserRecorder(http_parser_type type = HTTP_REQUEST);
    // Feeds the bytes; the count that http_parser_execute returned.
    size_t feed(const std::string& bytes);
    http_errno error() const { return HTTP_PARSER_ERRNO(&parser); }
    int completions() const;
    // The events as one readable text, for failure messages.
    std::string describe() const;
};

}  // namespace kavora::test
