#pragma once
// What the parts of the parser share: its states, the URL grammar (http_parser_url.cpp), the
// recognition of framing headers (http_parser_headers.cpp) and the tables. Internal to the parser.
#include <cstdint>

#include "streamserver/http_parser.h"

enum http_parser_state : uint8_t {
    s_dead = 1,  // a byte the URL grammar refuses

    s_start_req_or_res,
    s_start_res,
    s_res_or_resp_H,
    s_res_H_skip,  // the four bytes after "H", taken as they are
    s_res_first_major,
    s_res_major,
    s_res_first_minor,
    s_res_minor,
    s_res_first_status_code,
    s_res_status_code,
    s_res_status,
    s_res_line_almost_done,

    s_start_req,
    s_req_method,
    s_req_spaces_before_url,
    s_req_schema,
    s_req_schema_slash,
    s_req_schema_slash_slash,
    s_req_server_start,
    s_req_server,
    s_req_server_with_at,
    s_req_path,
    s_req_query_string_start,
    s_req_query_string,
    s_req_fragment_start,
    s_req_fragment,
    s_req_http_start,
    s_req_http_skip,  // the four bytes after "R" or "H", taken as they are
    s_req_first_major,
    s_req_major,
    s_req_first_minor,
    s_req_minor,
    s_req_line_almost_done,

    s_header_field_start,
    s_header_field,
    s_header_value_discard_ws,
    s_header_value,
    s_header_almost_done,
    s_header_value_lws,      // after a header line: a blank continues the value
    s_header_value_fold_ws,  // the blanks that begin a continuation line
    s_headers_almost_done,

    s_chunk_size_start,
    s_chunk_size,
    s_chunk_parameters,
    s_chunk_size_almost_done,
    s_chunk_data,
    s_chunk_data_almost_done,
    s_chunk_data_done,
    s_body_identity,
    s_body_identity_eof,
};

// The URL grammar, one byte at a time: the state after ch, or s_dead. Starts from
// s_req_spaces_before_url (or s_req_server_start for a CONNECT target); spaces, CR and LF end a
// URL and are never passed in.
http_parser_state http_parser_url_next(http_parser_state state, unsigned char ch, bool connect);
// Whether a URL may end in the state.
bool http_parser_url_can_end(http_parser_state state, bool connect);
// The names of the method table, by index.
extern const char* const http_parser_method_names[];

// The state between messages for a parser type.
http_parser_state http_parser_start_state(unsigned int type);

inline unsigned char http_parser_lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c | 0x20) : c;
}
inline bool http_parser_is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}
inline bool http_parser_is_blank(unsigned char c) {
    return c == ' ' || c == '\t';
}

// Narrows a name among the candidates of a table that share the prefix read so far: the lowest
// index whose text has the prefix of the current candidate and ch at position `at`, or -1.
// `fold` compares without regard to case.
int http_parser_narrow(const char* const* names, int count, int current, unsigned at,
                       unsigned char ch, bool fold);
// Whether another name than the current one shares the prefix read so far.
bool http_parser_has_alternatives(const char* const* names, int count, int current, unsigned at);

// The header name's first byte, its next bytes, and its colon (false for a second
// Content-Length).
void http_parser_header_name_start(http_parser* parser, unsigned char ch);
void http_parser_header_name_byte(http_parser* parser, unsigned char ch);
bool http_parser_header_name_end(http_parser* parser);
// One byte of the value (a folded value's joining blank included), and the end of the header
// once its last continuation line was read: an error code or HPE_OK.
http_errno http_parser_header_value_byte(http_parser* parser, unsigned char ch);
http_errno http_parser_header_value_end(http_parser* parser);
