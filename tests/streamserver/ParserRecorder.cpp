/*
 * Records the callbacks of an http_parser as a list of events. The callbacks find their recorder
 * through parser.data, which the constructor points at the object, so a recorder must not move
 * once built. A test feeds bytes, then inspects the events or their one-line description.
 */
#include "ParserRecorder.h"

namespace kavora::test {

namespace {

ParserRecorder* recorder(http_parser* parser) {
    return static_cast<ParserRecorder*>(parser->data);
}

int record(http_parser* parser, ParserRecorder::Slot slot, const char* at, size_t length) {
    ParserRecorder* r = recorder(parser);
    const bool isData = slot == ParserRecorder::kUrl || slot == ParserRecorder::kField ||
                        slot == ParserRecorder::kValue || slot == ParserRecorder::kBody;
    // Adjacent data callbacks of one slot are joined, so a URL cut over two feeds is still one
    // event.
    if (isData && !r->events.empty() && r->events.back().slot == slot)
        r->events.back().text.append(at, length);
    else
        r->events.push_back({slot, std::string(at ? at : "", length)});
    // The event is stored before the failure is returned, so the failing callback appears in the
    // list too. A failure set for kHeadersComplete wins over headersCompleteAnswer.
    if (r->failing == slot) return -1;
    return slot == ParserRecorder::kHeadersComplete ? r->headersCompleteAnswer : 0;
}

}  // namespace

ParserRecorder::ParserRecorder(http_parser_type type) {
    parser.data = this;
    http_parser_setup(&parser, type);
    callbacks.on_message_begin = [](http_parser* p) { return record(p, kBegin, nullptr, 0); };
    callbacks.on_url = [](http_parser* p, const char* at, size_t n) {
        return record(p, kUrl, at, n);
    };
    callbacks.on_header_field = [](http_parser* p, const char* at, size_t n) {
        return record(p, kField, at, n);
    };
    callbacks.on_header_value = [](http_parser* p, const char* at, size_t n) {
        return record(p, kValue, at, n);
    };
    callbacks.on_headers_complete = [](http_parser* p) {
        return record(p, kHeadersComplete, nullptr, 0);
    };
    callbacks.on_body = [](http_parser* p, const char* at, size_t n) {
        return record(p, kBody, at, n);
    };
    callbacks.on_message_complete = [](http_parser* p) { return record(p, kComplete, nullptr, 0); };
}

size_t ParserRecorder::feed(const std::string& bytes) {
    // Returns the number of bytes parsed. Fewer than were given means that the parser stopped
    // early.
    return http_parser_execute(&parser, &callbacks, bytes.data(), bytes.size());
}

int ParserRecorder::completions() const {
    int count = 0;
    for (const Event& e : events)
        count += e.slot == kComplete;
    return count;
}

std::string ParserRecorder::describe() const {
    // Indexed by slot, so the names must keep the order of the Slot values.
    static const char* const kNames[] = {"begin",   "url",  "field",   "value",
                                         "headers", "body", "complete"};
    std::string text;
    for (const Event& e : events) {
        text += kNames[e.slot];
        // Events without text show only their name, as in "begin url[/a] complete ", with a space
        // after each.
        if (!e.text.empty()) text += "[" + e.text + "]";
        text += " ";
    }
    return text;
}

}  // namespace kavora::test
