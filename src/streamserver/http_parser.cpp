// The message grammar: start line, header block, identity and chunked bodies, one byte at a
// time. Spans of the URL, header names and values are marked where they begin and delivered
// where they end, or at the end of the call when they cross it.
#include <cstring>

#include "streamserver/contract.h"
#include "streamserver/http_parser.h"
#include "streamserver/http_parser_internal.h"

namespace {

const char kJoinBlank[] = " ";  // what joins a folded header value to its continuation

// The value of a hexadecimal digit in either case, or -1 for another byte, which the chunk size
// states take as the end of the number.
int hexValue(unsigned char c) {
    if (http_parser_is_digit(c)) return c - '0';
    c = http_parser_lower(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}
// RFC 7230 tchar.
bool isToken(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || http_parser_is_digit(c)) return true;
    // strchr also finds the terminating NUL of its string, so a zero byte has to be ruled out
    // first.
    return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// Relies on the URL states standing together in the enumeration; a state added outside this range
// would lose its span at a buffer boundary.
bool isUrlState(unsigned state) {
    return state >= s_req_schema && state <= s_req_fragment;
}
// States whose bytes count against the header limit.
bool isHeaderPhase(unsigned state) {
    return (state >= s_res_or_resp_H && state <= s_res_line_almost_done) ||
           (state >= s_req_method && state <= s_headers_almost_done);
}

// One call of http_parser_execute over a non-empty buffer.
class ParserCall {
public:
    // Holds just the pointers of one call. What must survive until the next buffer lives in the
    // http_parser, so a message may be split between calls at any byte.
    ParserCall(http_parser* parser, const http_parser_callbacks* callbacks, const char* data,
               size_t length)
        : p_(parser), cb_(callbacks), data_(data), end_(data + length) {}

    size_t execute();

private:
    // Records the error and returns the offset of the offending byte. The recorded error also
    // makes later calls of http_parser_execute return at once.
    size_t fail(http_errno error, const char* at) {
        p_->http_errno = error;
        return static_cast<size_t>(at - data_);
    }
    // A missing callback counts as success; a non-zero answer from one that is present stops the
    // parse.
    bool notify(http_cb callback) { return !callback || callback(p_) == 0; }
    bool deliver(http_data_cb callback, const char* from, const char* to) {
        return !callback || callback(p_, from, static_cast<size_t>(to - from)) == 0;
    }
    // The first byte of a method name.
    http_errno startMethod(unsigned char ch) {
        // The zero byte is tested on its own because strchr would find the terminator of the list.
        if (ch == '\0' || !std::strchr("ACDFGHLMNOPRSTU", ch)) return HPE_INVALID_METHOD;
        const int k = http_parser_narrow(http_parser_method_names, HTTP_FLUSH + 1, 0, 0, ch, false);
        if (k < 0) return HPE_INVALID_METHOD;
        p_->method = static_cast<unsigned char>(k);
        // The first letter has been matched, so comparison with the candidate name goes on at its
        // second character.
        p_->index = 1;
        p_->state = s_req_method;
        return HPE_OK;
    }
    bool connect() const { return p_->type == HTTP_REQUEST && p_->method == HTTP_CONNECT; }
    void beginMessage() {
        p_->flags = 0;
        // UINT64_MAX stands for "no length given". The same field later counts down the bytes left
        // in a body or a chunk.
        p_->content_length = UINT64_MAX;
        // The byte that begins the message has already been taken, so the header count starts at
        // 1.
        p_->nread = 1;
        p_->upgrade = 0;
        p_->body_read = 0;
    }

    http_parser* p_;
    const http_parser_callbacks* cb_;
    const char* data_;
    const char* end_;
};

// Walks the buffer one byte at a time through the state machine. The result has two meanings:
// after an error it is an offset into the buffer, otherwise the number of bytes left over behind a
// completed message, or 0 when the buffer was used up. A caller therefore has to look at
// http_errno before it interprets the number.
size_t ParserCall::execute() {
    // A span that was open when the last call ended continues at the first byte of this buffer, so
    // its mark is set there. Callbacks can thus receive one URL, name or value in several pieces.
    const char* urlMark = isUrlState(p_->state) ? data_ : nullptr;
    const char* fieldMark = p_->state == s_header_field ? data_ : nullptr;
    const char* valueMark = p_->state == s_header_value ? data_ : nullptr;

    // The message ends with the byte at `last`: back to the start state, then the count of the
    // bytes that follow it.
    auto complete = [&](const char* last) -> size_t {
        // The state is reset before the callback runs, so the parser is ready for the next message
        // whatever the callback answers. Parsing stops after each message: if one ends at index 59
        // of a 100-byte buffer, 40 is returned and the caller passes those bytes in again.
        p_->state = http_parser_start_state(p_->type);
        if (!notify(cb_->on_message_complete)) {
            p_->http_errno = HPE_CB_message_complete;
            return static_cast<size_t>(last + 1 - data_);
        }
        return static_cast<size_t>(end_ - (last + 1));
    };

    for (const char* at = data_; at < end_; ++at) {
        const unsigned char ch = static_cast<unsigned char>(*at);
        if (isHeaderPhase(p_->state) && ++p_->nread > HTTP_MAX_HEADER_SIZE)
            return fail(HPE_HEADER_OVERFLOW, at);

        bool again;
        // A state that recognises its end by a byte belonging to the next state sets again, and
        // the same byte is then handled in the new state without being counted twice.
        do {
            again = false;
            switch (p_->state) {
                case s_start_req_or_res:
                    // Line ends between messages are skipped before the message begins, so they
                    // cause no callback.
                    if (ch == '\r' || ch == '\n') break;
                    beginMessage();
                    if (!notify(cb_->on_message_begin)) return fail(HPE_CB_message_begin, at);
                    // An H can begin either a response ("HTTP/") or the request method HEAD, so
                    // the type is decided by the second byte.
                    if (ch == 'H') {
                        p_->state = s_res_or_resp_H;
                        break;
                    }
                    p_->type = HTTP_REQUEST;
                    if (const http_errno error = startMethod(ch); error != HPE_OK)
                        return fail(error, at);
                    break;

                case s_res_or_resp_H:
                    if (ch == 'T') {
                        p_->type = HTTP_RESPONSE;
                        p_->state = s_res_H_skip;
                        // s_res_H_skip leaves when index reaches 4, counting the bytes after the
                        // H. Here the first T has been seen, which leaves "TP/" to skip; from
                        // s_start_res the count begins at 0 and covers "TTP/".
                        p_->index = 1;
                    } else if (ch == 'E') {
                        p_->type = HTTP_REQUEST;
                        p_->method = HTTP_HEAD;
                        // "HE" has been read, so matching continues at the third character of
                        // HEAD.
                        p_->index = 2;
                        p_->state = s_req_method;
                    } else {
                        return fail(HPE_INVALID_CONSTANT, at);
                    }
                    break;

                case s_start_res:
                    if (ch == '\r' || ch == '\n') break;
                    beginMessage();
                    if (ch != 'H') return fail(HPE_INVALID_CONSTANT, at);
                    if (!notify(cb_->on_message_begin)) return fail(HPE_CB_message_begin, at);
                    p_->state = s_res_H_skip;
                    p_->index = 0;
                    break;

                case s_res_H_skip:
                    // The protocol name is skipped by length, without comparing its characters.
                    if (++p_->index == 4) p_->state = s_res_first_major;
                    break;

                case s_res_first_major:
                case s_req_first_major:
                    if (!http_parser_is_digit(ch)) return fail(HPE_INVALID_VERSION, at);
                    p_->http_major = ch - '0';
                    p_->state = p_->state == s_res_first_major ? s_res_major : s_req_major;
                    break;

                case s_res_major:
                case s_req_major:
                    if (ch == '.') {
                        p_->state =
                            p_->state == s_res_major ? s_res_first_minor : s_req_first_minor;
                        break;
                    }
                    // The limit is tested before the new value is stored, so the field cannot
                    // overflow: 99 followed by 9 gives 999, and one more digit is refused. The
                    // minor version and the status code are bounded in the same way.
                    if (!http_parser_is_digit(ch) || p_->http_major * 10 + (ch - '0') > 999)
                        return fail(HPE_INVALID_VERSION, at);
                    p_->http_major = static_cast<unsigned short>(p_->http_major * 10 + (ch - '0'));
                    break;

                case s_res_first_minor:
                case s_req_first_minor:
                    if (!http_parser_is_digit(ch)) return fail(HPE_INVALID_VERSION, at);
                    p_->http_minor = ch - '0';
                    p_->state = p_->state == s_res_first_minor ? s_res_minor : s_req_minor;
                    break;

                case s_res_minor:
                case s_req_minor:
                    if (http_parser_is_digit(ch)) {
                        if (p_->http_minor * 10 + (ch - '0') > 999)
                            return fail(HPE_INVALID_VERSION, at);
                        p_->http_minor =
                            static_cast<unsigned short>(p_->http_minor * 10 + (ch - '0'));
                    } else if (p_->state == s_res_minor) {
                        if (ch != ' ') return fail(HPE_INVALID_VERSION, at);
                        p_->state = s_res_first_status_code;
                    } else if (ch == '\r') {
                        p_->state = s_req_line_almost_done;
                    } else if (ch == '\n') {
                        p_->state = s_header_field_start;
                    } else {
                        return fail(HPE_INVALID_VERSION, at);
                    }
                    break;

                case s_res_first_status_code:
                    if (ch == ' ') break;
                    if (!http_parser_is_digit(ch)) return fail(HPE_INVALID_STATUS, at);
                    p_->status_code = ch - '0';
                    p_->state = s_res_status_code;
                    break;

                case s_res_status_code:
                    if (http_parser_is_digit(ch)) {
                        if (p_->status_code * 10 + (ch - '0') > 999)
                            return fail(HPE_INVALID_STATUS, at);
                        p_->status_code =
                            static_cast<unsigned short>(p_->status_code * 10 + (ch - '0'));
                    } else if (ch == ' ') {
                        p_->state = s_res_status;
                    } else if (ch == '\r') {
                        p_->state = s_res_line_almost_done;
                    } else if (ch == '\n') {
                        p_->state = s_header_field_start;
                    } else {
                        return fail(HPE_INVALID_STATUS, at);
                    }
                    break;

                case s_res_status:
                    // The text after the status code is passed over without being delivered.
                    if (ch == '\r') p_->state = s_res_line_almost_done;
                    if (ch == '\n') p_->state = s_header_field_start;
                    break;

                case s_res_line_almost_done:
                case s_req_line_almost_done:
                    if (ch != '\n') return fail(HPE_LF_EXPECTED, at);
                    p_->state = s_header_field_start;
                    break;

                case s_start_req:
                    if (ch == '\r' || ch == '\n') break;
                    beginMessage();
                    if (!notify(cb_->on_message_begin)) return fail(HPE_CB_message_begin, at);
                    if (const http_errno error = startMethod(ch); error != HPE_OK)
                        return fail(error, at);
                    break;

                case s_req_method: {
                    const char* const* names = http_parser_method_names;
                    const char* name = names[p_->method];
                    // A space is accepted only where the candidate name ends, so an incomplete
                    // method name is refused.
                    if (ch == ' ') {
                        if (name[p_->index] != '\0') return fail(HPE_INVALID_METHOD, at);
                        p_->state = s_req_spaces_before_url;
                        break;
                    }
                    // p_->method is a candidate that may still change. As long as the bytes agree
                    // with its name, just the index moves. The test for the terminator keeps a
                    // zero byte from matching the end of the name and pushing the index beyond it.
                    if (name[p_->index] != '\0' &&
                        static_cast<unsigned char>(name[p_->index]) == ch) {
                        ++p_->index;
                        break;
                    }
                    // On a mismatch http_parser_narrow gets the candidate, the matched length and
                    // the new byte. A non-negative answer becomes the new candidate and the byte
                    // counts as matched.
                    const int k =
                        http_parser_narrow(names, HTTP_FLUSH + 1, p_->method, p_->index, ch, false);
                    if (k < 0)
                        return fail(http_parser_has_alternatives(names, HTTP_FLUSH + 1, p_->method,
                                                                 p_->index)
                                        ? HPE_UNKNOWN
                                        : HPE_INVALID_METHOD,
                                    at);
                    p_->method = static_cast<unsigned char>(k);
                    ++p_->index;
                    break;
                }

                case s_req_spaces_before_url: {
                    if (ch == ' ') break;
                    const auto next = http_parser_url_next(s_req_spaces_before_url, ch, connect());
                    if (next == s_dead) return fail(HPE_INVALID_URL, at);
                    // The URL span begins with this byte. Leading spaces are left out of it.
                    urlMark = at;
                    p_->state = next;
                    break;
                }

                case s_req_schema:
                case s_req_schema_slash:
                case s_req_schema_slash_slash:
                case s_req_server_start:
                case s_req_server:
                case s_req_server_with_at:
                case s_req_path:
                case s_req_query_string_start:
                case s_req_query_string:
                case s_req_fragment_start:
                case s_req_fragment: {
                    const auto state = static_cast<http_parser_state>(p_->state);
                    if (ch == ' ' || ch == '\r' || ch == '\n') {
                        // Not every URL state is a valid end, so a URL that breaks off too early
                        // is refused before its last piece is delivered.
                        if (!http_parser_url_can_end(state, connect()))
                            return fail(HPE_INVALID_URL, at);
                        if (!deliver(cb_->on_url, urlMark, at)) return fail(HPE_CB_url, at);
                        // Without this reset the delivery at the end of the call would send the
                        // URL a second time. The marks for names and values are cleared for the
                        // same reason.
                        urlMark = nullptr;
                        if (ch == ' ') {
                            p_->state = s_req_http_start;
                        } else {
                            // A request line that ends right after the URL carries no version and
                            // is treated as HTTP/0.9. Header parsing follows as for other
                            // requests.
                            p_->http_major = 0;
                            p_->http_minor = 9;
                            p_->state = ch == '\r' ? s_req_line_almost_done : s_header_field_start;
                        }
                        break;
                    }
                    const auto next = http_parser_url_next(state, ch, connect());
                    if (next == s_dead) return fail(HPE_INVALID_URL, at);
                    p_->state = next;
                    break;
                }

                case s_req_http_start:
                    if (ch == ' ') break;
                    // Both "HTTP/" and "RTSP/" are five characters long, so after the first letter
                    // four more are skipped by count for either protocol.
                    if (ch != 'R' && ch != 'H') return fail(HPE_INVALID_CONSTANT, at);
                    p_->index = 0;
                    p_->state = s_req_http_skip;
                    break;

                case s_req_http_skip:
                    if (++p_->index == 4) p_->state = s_req_first_major;
                    break;

                case s_header_field_start:
                    if (ch == '\r') {
                        p_->state = s_headers_almost_done;
                        break;
                    }
                    if (ch == '\n') {
                        p_->state = s_headers_almost_done;
                        // A bare LF also ends the header block. The state for the LF of a CR LF
                        // pair does that work, so the same byte is handed on to it; after a CR it
                        // waits for the next byte.
                        again = true;
                        break;
                    }
                    if (!isToken(ch)) return fail(HPE_INVALID_HEADER_TOKEN, at);
                    fieldMark = at;
                    // Each byte of a name takes two routes: the callback gets it as part of a
                    // span, and these helpers see it singly to follow the headers that matter to
                    // the parser itself.
                    http_parser_header_name_start(p_, ch);
                    p_->state = s_header_field;
                    break;

                case s_header_field:
                    if (isToken(ch)) {
                        http_parser_header_name_byte(p_, ch);
                        break;
                    }
                    if (ch != ':') return fail(HPE_INVALID_HEADER_TOKEN, at);
                    if (!deliver(cb_->on_header_field, fieldMark, at))
                        return fail(HPE_CB_header_field, at);
                    fieldMark = nullptr;
                    // The helper's refusal at the end of a name is reported as a bad content
                    // length.
                    if (!http_parser_header_name_end(p_))
                        return fail(HPE_INVALID_CONTENT_LENGTH, at);
                    p_->value_seen = 0;
                    p_->state = s_header_value_discard_ws;
                    break;

                case s_header_value_discard_ws:
                    if (http_parser_is_blank(ch)) break;
                    if (ch == '\r' || ch == '\n') {
                        // An empty value still ends the entry its name began.
                        if (!deliver(cb_->on_header_value, at, at))
                            return fail(HPE_CB_header_value, at);
                        // The value may continue on the next line even if this one is empty, so
                        // the header is not closed until the following byte is known.
                        p_->state = ch == '\r' ? s_header_almost_done : s_header_value_lws;
                        break;
                    }
                    valueMark = at;
                    p_->value_seen = 1;
                    p_->state = s_header_value;
                    // The first byte of the value must also reach http_parser_header_value_byte,
                    // so it is handled again in the new state.
                    again = true;
                    break;

                case s_header_value:
                    if (ch == '\r' || ch == '\n') {
                        if (!deliver(cb_->on_header_value, valueMark, at))
                            return fail(HPE_CB_header_value, at);
                        valueMark = nullptr;
                        p_->state = ch == '\r' ? s_header_almost_done : s_header_value_lws;
                        break;
                    }
                    if (const http_errno error = http_parser_header_value_byte(p_, ch);
                        error != HPE_OK)
                        return fail(error, at);
                    break;

                case s_header_almost_done:
                    if (ch != '\n') return fail(HPE_LF_EXPECTED, at);
                    p_->state = s_header_value_lws;
                    break;

                case s_header_value_lws:
                    // The first byte after a line end decides: a blank continues the value, while
                    // another byte closes the header and is then read as the start of the next
                    // field or of the empty line.
                    if (http_parser_is_blank(ch)) {
                        p_->state = s_header_value_fold_ws;
                        break;
                    }
                    if (const http_errno error = http_parser_header_value_end(p_); error != HPE_OK)
                        return fail(error, at);
                    p_->state = s_header_field_start;
                    again = true;
                    break;

                case s_header_value_fold_ws:
                    if (http_parser_is_blank(ch)) break;
                    // A continuation line made of blanks alone adds nothing; the parser goes back
                    // to looking at the line after it.
                    if (ch == '\r') {
                        p_->state = s_header_almost_done;
                        break;
                    }
                    if (ch == '\n') {
                        p_->state = s_header_value_lws;
                        break;
                    }
                    // "a", a line end and then "  b" arrive as the spans "a", " " and "b", and the
                    // header helper sees the same joining blank. If no value byte has come yet,
                    // nothing is joined. The blank comes from a constant outside the caller's
                    // buffer, so callbacks must not assume that a span points into the data they
                    // passed.
                    if (p_->value_seen) {
                        if (!deliver(cb_->on_header_value, kJoinBlank, kJoinBlank + 1))
                            return fail(HPE_CB_header_value, at);
                        if (const http_errno error = http_parser_header_value_byte(p_, ' ');
                            error != HPE_OK)
                            return fail(error, at);
                    }
                    valueMark = at;
                    p_->value_seen = 1;
                    p_->state = s_header_value;
                    again = true;
                    break;

                case s_headers_almost_done: {
                    if (ch != '\n') return fail(HPE_LF_EXPECTED, at);
                    // The empty line after the trailer of a chunked body ends the whole message.
                    // on_headers_complete already ran for the main header block and is not called
                    // again.
                    if (p_->flags & F_TRAILING) return complete(at);
                    // Set before the callback so that it can read the flag. An answer of 1 from
                    // the callback means that no body follows; other non-zero answers are errors.
                    p_->upgrade = (p_->flags & F_UPGRADE) || connect();
                    if (cb_->on_headers_complete) {
                        const int answer = cb_->on_headers_complete(p_);
                        if (answer == 1)
                            p_->flags |= F_SKIPBODY;
                        else if (answer != 0)
                            return fail(HPE_CB_headers_complete, at);
                    }
                    // The order of these tests matters. After an upgrade or a CONNECT the
                    // remaining bytes belong to another protocol and are counted as left over.
                    // Chunked coding is tested before a content length and so takes precedence
                    // over it. With neither, http_needs_eof decides between no body and one that
                    // lasts until the connection closes.
                    if (p_->upgrade || (p_->flags & F_SKIPBODY)) return complete(at);
                    if (p_->flags & F_CHUNKED) {
                        p_->state = s_chunk_size_start;
                    } else if (p_->content_length == UINT64_MAX) {
                        if (!http_needs_eof(p_)) return complete(at);
                        p_->state = s_body_identity_eof;
                    } else if (p_->content_length == 0) {
                        return complete(at);
                    } else {
                        p_->state = s_body_identity;
                    }
                    break;
                }

                case s_body_identity:
                case s_chunk_data: {
                    // As much of the body or chunk as this buffer holds, in one span.
                    const uint64_t left = static_cast<uint64_t>(end_ - at);
                    const size_t take =
                        static_cast<size_t>(p_->content_length < left ? p_->content_length : left);
                    if (!deliver(cb_->on_body, at, at + take)) return fail(HPE_CB_body, at);
                    p_->content_length -= take;
                    // The loop adds one itself, so at stops on the last byte taken. With 10 bytes
                    // due and 4 in the buffer, 4 are delivered, 6 stay due and the call ends. Both
                    // states are entered with a non-zero length, so take is at least 1.
                    at += take - 1;
                    if (p_->content_length == 0) {
                        if (p_->state == s_body_identity) return complete(at);
                        p_->state = s_chunk_data_almost_done;
                    }
                    break;
                }

                case s_body_identity_eof:
                    if (!deliver(cb_->on_body, at, end_)) return fail(HPE_CB_body, at);
                    // Nothing in the data can end such a body, so the rest of the buffer is used
                    // up. The message completes when http_parser_execute is called with length 0.
                    at = end_ - 1;
                    break;

                case s_chunk_size_start:
                case s_chunk_size: {
                    const int digit = hexValue(ch);
                    if (digit >= 0) {
                        if (p_->state == s_chunk_size_start) {
                            // The first digit clears what the field held before, either the "no
                            // length" mark or the finished count of the previous chunk.
                            p_->content_length = 0;
                            p_->state = s_chunk_size;
                        }
                        // Tested before the shift, which would lose the top four bits of a larger
                        // value. "1A" is read as 1, then as 16 + 10 = 26.
                        if (p_->content_length > (UINT64_MAX >> 4))
                            return fail(HPE_INVALID_CHUNK_SIZE, at);
                        p_->content_length =
                            (p_->content_length << 4) | static_cast<uint64_t>(digit);
                        // A limit of 0 means none. The first comparison keeps the subtraction from
                        // wrapping, and subtracting instead of adding avoids an overflow. With a
                        // limit of 100 and 60 bytes in earlier chunks, a chunk of 40 passes and
                        // one of 41 is refused as soon as its last digit arrives.
                        if (p_->body_limit && (p_->content_length > p_->body_limit ||
                                               p_->body_read > p_->body_limit - p_->content_length))
                            return fail(HPE_INVALID_CHUNK_SIZE, at);
                    } else if (p_->state == s_chunk_size_start) {
                        return fail(HPE_INVALID_CHUNK_SIZE, at);
                    } else if (ch == ';' || http_parser_is_blank(ch)) {
                        p_->state = s_chunk_parameters;
                    } else if (ch == '\r') {
                        p_->state = s_chunk_size_almost_done;
                    } else if (ch == '\n') {
                        p_->state = s_chunk_size_almost_done;
                        // A bare LF is accepted as the line end by letting the next state handle
                        // the same byte.
                        again = true;
                    } else {
                        return fail(HPE_INVALID_CHUNK_SIZE, at);
                    }
                    break;
                }

                case s_chunk_parameters:
                    if (ch == '\r') p_->state = s_chunk_size_almost_done;
                    if (ch == '\n') {
                        p_->state = s_chunk_size_almost_done;
                        again = true;
                    }
                    break;

                case s_chunk_size_almost_done:
                    if (ch != '\n') return fail(HPE_LF_EXPECTED, at);
                    // A chunk of size zero is the last one. The parser returns to the header
                    // states for the trailer, where F_TRAILING marks that the next empty line ends
                    // the message. The byte count restarts, so the trailer has the full header
                    // limit to itself.
                    if (p_->content_length == 0) {
                        p_->flags |= F_TRAILING;
                        p_->nread = 0;
                        p_->state = s_header_field_start;
                    } else {
                        // Counted when the size line is complete, before the data arrives, so the
                        // limit test for the next chunk sees the total announced so far.
                        p_->body_read += p_->content_length;
                        p_->state = s_chunk_data;
                    }
                    break;

                case s_chunk_data_almost_done:
                    if (ch == '\r') {
                        p_->state = s_chunk_data_done;
                    } else if (ch == '\n') {
                        p_->state = s_chunk_size_start;
                    } else {
                        return fail(HPE_LF_EXPECTED, at);
                    }
                    break;

                case s_chunk_data_done:
                    if (ch != '\n') return fail(HPE_LF_EXPECTED, at);
                    p_->state = s_chunk_size_start;
                    break;

                default:
                    return fail(HPE_INVALID_INTERNAL_STATE, at);
            }
        } while (again);
    }

    // The piece still open at the end of the buffer goes out now; the next call continues it.
    if (urlMark && !deliver(cb_->on_url, urlMark, end_)) return fail(HPE_CB_url, end_);
    if (fieldMark && !deliver(cb_->on_header_field, fieldMark, end_))
        return fail(HPE_CB_header_field, end_);
    if (valueMark && !deliver(cb_->on_header_value, valueMark, end_))
        return fail(HPE_CB_header_value, end_);
    return 0;
}

}  // namespace

size_t http_parser_execute(http_parser* parser, const http_parser_callbacks* callbacks,
                           const char* data, size_t length) {
    STREAMSERVER_REQUIRE(parser && callbacks);
    // An error is final for this parser until the field is reset. The 0 returned here looks the
    // same as a fully used buffer, so http_errno tells them apart.
    if (parser->http_errno != HPE_OK) return 0;
    // Length 0 reports the end of the input. Between messages that is fine, and it completes a
    // body that runs until the end of the connection. In the middle of a message it is an error,
    // with 1 returned.
    if (length == 0) {
        switch (parser->state) {
            case s_start_req_or_res:
            case s_start_res:
            case s_start_req:
                return 0;
            case s_body_identity_eof:
                parser->state = http_parser_start_state(parser->type);
                if (callbacks->on_message_complete && callbacks->on_message_complete(parser) != 0)
                    parser->http_errno = HPE_CB_message_complete;
                return 0;
            default:
                parser->http_errno = HPE_INVALID_EOF_STATE;
                return 1;
        }
    }
    // Checked after the case above, so the end of the input can be reported with a null data
    // pointer.
    STREAMSERVER_REQUIRE(data);
    return ParserCall(parser, callbacks, data, length).execute();
}
