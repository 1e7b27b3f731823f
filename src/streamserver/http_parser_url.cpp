// The URL grammar of request lines (RFC 3986: schema "://" server, path, query, fragment, or an
// origin form beginning with "/" or "*") and the splitting of a URL into its fields.
#include <cstring>

#include "streamserver/http_parser.h"
#include "streamserver/http_parser_internal.h"

namespace {

bool isAlpha(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool isHex(unsigned char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isUnreserved(unsigned char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
// The test for zero is needed because strchr also finds the terminator of its string, which would
// let a NUL byte through.
bool isSubDelim(unsigned char c) {
    return c != '\0' && std::strchr("!$&'()*+,;=", c) != nullptr;
}
// A byte of a path segment (pchar), with the percent sign of an escape.
bool isPathChar(unsigned char c) {
    return isUnreserved(c) || isSubDelim(c) || c == '%' || c == ':' || c == '@' || c == '/';
}
// Serves both query and fragment. "#" is not among these bytes, so a second "#" in a URL is
// refused.
bool isQueryChar(unsigned char c) {
    return isPathChar(c) || c == '?';
}
// User information, host (with IPv6 brackets) and port.
bool isServerChar(unsigned char c) {
    return isUnreserved(c) || isSubDelim(c) || c == '%' || c == ':' || c == '[' || c == ']';
}

}  // namespace

http_parser_state http_parser_url_next(http_parser_state state, unsigned char ch, bool connect) {
    switch (state) {
        case s_req_spaces_before_url:
            // A CONNECT target has no schema, so its first byte is already judged as part of the
            // server.
            if (connect) return http_parser_url_next(s_req_server_start, ch, connect);
            if (ch == '/' || ch == '*') return s_req_path;
            return isAlpha(ch) ? s_req_schema : s_dead;
        case s_req_schema:
            if (isAlpha(ch) || isDigit(ch) || ch == '+' || ch == '-' || ch == '.')
                return s_req_schema;
            return ch == ':' ? s_req_schema_slash : s_dead;
        case s_req_schema_slash:
            return ch == '/' ? s_req_schema_slash_slash : s_dead;
        case s_req_schema_slash_slash:
            return ch == '/' ? s_req_server_start : s_dead;
        case s_req_server_start:
        case s_req_server:
        case s_req_server_with_at:
            // The separate state remembers that an "@" was seen, so a second one is refused.
            // splitServer relies on this when it takes the first "@" as the only one.
            if (ch == '@') return state == s_req_server_with_at ? s_dead : s_req_server_with_at;
            if (ch == '/') return connect ? s_dead : s_req_path;
            if (ch == '?') return connect ? s_dead : s_req_query_string_start;
            if (!isServerChar(ch)) return s_dead;
            return state == s_req_server_with_at ? s_req_server_with_at : s_req_server;
        case s_req_path:
            if (ch == '?') return s_req_query_string_start;
            if (ch == '#') return s_req_fragment_start;
            return isPathChar(ch) ? s_req_path : s_dead;
        case s_req_query_string_start:
        case s_req_query_string:
            if (ch == '#') return s_req_fragment_start;
            return isQueryChar(ch) ? s_req_query_string : s_dead;
        case s_req_fragment_start:
        case s_req_fragment:
            return isQueryChar(ch) ? s_req_fragment : s_dead;
        default:
            return s_dead;
    }
}

// A URL that breaks off inside its schema or right after "://" is incomplete. One that ends in a
// bare "?" or "#" is accepted, with no query or fragment field.
bool http_parser_url_can_end(http_parser_state state, bool connect) {
    if (connect) return state == s_req_server || state == s_req_server_with_at;
    switch (state) {
        case s_req_server:
        case s_req_server_with_at:
        case s_req_path:
        case s_req_query_string_start:
        case s_req_query_string:
        case s_req_fragment_start:
        case s_req_fragment:
            return true;
        default:
            return false;
    }
}

namespace {

// Maps the state reached after a byte to the field that byte belongs to. User information, host
// and port all count as UF_HOST here, until splitServer takes them apart.
int fieldOf(http_parser_state state) {
    switch (state) {
        case s_req_schema:
            return UF_SCHEMA;
        case s_req_server:
        case s_req_server_with_at:
            return UF_HOST;
        case s_req_path:
            return UF_PATH;
        case s_req_query_string:
            return UF_QUERY;
        case s_req_fragment:
            return UF_FRAGMENT;
        default:
            return UF_MAX;  // separators: "://", "?", "#"
    }
}

// The narrowing to 16 bits loses nothing, because http_parser_parse_url refuses URLs longer than
// 0xffff bytes.
void setField(http_parser_url* u, int field, size_t offset, size_t length) {
    u->field_set |= static_cast<uint16_t>(1u << field);
    u->field_data[field].off = static_cast<uint16_t>(offset);
    u->field_data[field].len = static_cast<uint16_t>(length);
}

// Splits the server field into user information, host and port.
bool splitServer(const char* url, http_parser_url* u) {
    size_t at = u->field_data[UF_HOST].off;
    const size_t end = at + u->field_data[UF_HOST].len;
    // The field still covers the whole server part, so its bit is dropped until the host proper is
    // found.
    u->field_set &= static_cast<uint16_t>(~(1u << UF_HOST));
    if (const void* sign = std::memchr(url + at, '@', end - at)) {
        const size_t userEnd = static_cast<size_t>(static_cast<const char*>(sign) - url);
        // The server grammar also lets brackets through, which are valid only around an address,
        // so the bytes are checked again here.
        for (size_t i = at; i < userEnd; ++i) {
            const unsigned char c = static_cast<unsigned char>(url[i]);
            if (!(isUnreserved(c) || isSubDelim(c) || c == '%' || c == ':')) return false;
        }
        setField(u, UF_USERINFO, at, userEnd - at);
        at = userEnd + 1;
    }
    size_t hostEnd = at;
    size_t portStart;
    // A bracketed address contains colons, so the port can only be looked for after the closing
    // bracket.
    if (at < end && url[at] == '[') {
        hostEnd = at + 1;
        while (hostEnd < end && url[hostEnd] != ']') {
            const unsigned char c = static_cast<unsigned char>(url[hostEnd]);
            if (!(isHex(c) || c == ':' || c == '.' || c == '%' || isUnreserved(c))) return false;
            ++hostEnd;
        }
        // Refuses a missing closing bracket and an empty pair.
        if (hostEnd == end || hostEnd == at + 1) return false;
        // The brackets stay out of the field: "[::1]:8554" gives a host of length 3.
        setField(u, UF_HOST, at + 1, hostEnd - at - 1);
        portStart = hostEnd + 1;
        if (portStart < end && url[portStart] != ':') return false;
    } else {
        while (hostEnd < end && url[hostEnd] != ':') {
            const unsigned char c = static_cast<unsigned char>(url[hostEnd]);
            if (!(isUnreserved(c) || isSubDelim(c) || c == '%')) return false;
            ++hostEnd;
        }
        // A server part such as ":80" or "user@" has no host and is refused.
        if (hostEnd == at) return false;
        setField(u, UF_HOST, at, hostEnd - at);
        portStart = hostEnd;
    }
    if (portStart >= end) return true;
    ++portStart;                        // the colon
    if (portStart == end) return true;  // an empty port is allowed and absent
    unsigned long port = 0;
    for (size_t i = portStart; i < end; ++i) {
        if (!isDigit(static_cast<unsigned char>(url[i]))) return false;
        port = port * 10 + static_cast<unsigned long>(url[i] - '0');
        // Checked after each digit, so the number cannot overflow however many digits follow:
        // 65536 fails at its last digit.
        if (port > 65535) return false;
    }
    setField(u, UF_PORT, portStart, end - portStart);
    u->port = static_cast<uint16_t>(port);
    return true;
}

}  // namespace

// Returns 0 for a valid URL and 1 otherwise. The result is cleared first, but a refusal later on
// can leave some fields filled, so they count only after a 0.
int http_parser_parse_url(const char* url, size_t length, int is_connect,
                          struct http_parser_url* u) {
    std::memset(u, 0, sizeof *u);
    if (!url || length == 0 || length > 0xffff) return 1;
    const bool connect = is_connect != 0;
    http_parser_state state = connect ? s_req_server_start : s_req_spaces_before_url;
    // The field of the byte before, so that a run of bytes of one field extends it and a change
    // opens a new one. In "/a?b" the path gets offset 0 and length 2, the "?" belongs to no field,
    // and the query starts at 3.
    int previous = UF_MAX;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char ch = static_cast<unsigned char>(url[i]);
        if (ch == ' ' || ch == '\r' || ch == '\n') return 1;
        state = http_parser_url_next(state, ch, connect);
        if (state == s_dead) return 1;
        const int field = fieldOf(state);
        if (field != UF_MAX) {
            if (field == previous)
                ++u->field_data[field].len;
            else
                setField(u, field, i, 1);
        }
        previous = field;
    }
    if (!http_parser_url_can_end(state, connect)) return 1;
    if ((u->field_set & (1u << UF_HOST)) && !splitServer(url, u)) return 1;
    // A CONNECT target must be exactly host and port: "cam" and "cam:" lack the port, and
    // "user@cam:80" has a field too many.
    if (connect && u->field_set != ((1u << UF_HOST) | (1u << UF_PORT))) return 1;
    return 0;
}
