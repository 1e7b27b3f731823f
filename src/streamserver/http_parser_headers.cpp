// Recognition of the header lines that frame a message (Connection, Proxy-Connection,
// Content-Length, Transfer-Encoding, Upgrade), byte by byte and without regard to case, and the
// narrowing of a name among the candidates of a table, which the method names use as well.
#include <cstring>

#include "streamserver/http_parser.h"
#include "streamserver/http_parser_internal.h"

namespace {

// header_state values: names being matched, then what their values are matched against.
enum : uint8_t {
    // Covers every name or value that needs no recognition: its bytes pass unmatched. The ranges
    // that start at h_name_first, h_value_first and h_value_matched take one state per table entry
    // (1 to 5, 20 to 22, 30 to 32), so a table that grows must not reach the next constant.
    h_general = 0,
    h_name_first = 1,  // h_name_first + k: matching kSpecialHeaders[k], index bytes so far
    h_connection = 10,
    h_transfer_encoding,
    h_value_first = 20,    // h_value_first + k: matching kSpecialValues[k]
    h_value_matched = 30,  // h_value_matched + k: all of kSpecialValues[k], blanks may follow
    h_content_length = 40,
    h_content_length_num,
    h_content_length_ws,
};

// The order must follow kSpecialHeaders, because a table index is used as one of these values in
// http_parser_header_name_end.
enum SpecialHeader { kConnection, kProxyConnection, kContentLength, kTransferEncoding, kUpgrade };
// Lower case is required: matching folds the incoming byte only, not the table text.
const char* const kSpecialHeaders[] = {"connection", "proxy-connection", "content-length",
                                       "transfer-encoding", "upgrade"};
constexpr int kSpecialHeaderCount = 5;

struct SpecialValue {
    const char* text;
    uint8_t header;  // h_connection or h_transfer_encoding
    unsigned flag;
};
const SpecialValue kSpecialValues[] = {
    {"keep-alive", h_connection, F_CONNECTION_KEEP_ALIVE},
    {"close", h_connection, F_CONNECTION_CLOSE},
    {"chunked", h_transfer_encoding, F_CHUNKED},
};
constexpr int kSpecialValueCount = 3;

}  // namespace

// Returns the first name that shares its first at bytes with names[current] and has ch next, or
// -1. With current at "connection", at 3 and ch 't', the shared "con" leads to "content-length",
// index 2.
int http_parser_narrow(const char* const* names, int count, int current, unsigned at,
                       unsigned char ch, bool fold) {
    for (int k = 0; k < count; ++k) {
        // A name already used up cannot take another byte, so "upgrades" fails at its eighth byte.
        if (std::strlen(names[k]) <= at) continue;
        if (std::strncmp(names[k], names[current], at) != 0) continue;
        const unsigned char c = static_cast<unsigned char>(names[k][at]);
        if (c == ch || (fold && c == http_parser_lower(ch))) return k;
    }
    return -1;
}

// Tells whether another name shares the first at bytes: for "connection" this holds at 3 ("con")
// but not at 4 ("conn" against "cont").
bool http_parser_has_alternatives(const char* const* names, int count, int current, unsigned at) {
    for (int k = 0; k < count; ++k)
        if (k != current && std::strncmp(names[k], names[current], at) == 0) return true;
    return false;
}

void http_parser_header_name_start(http_parser* p, unsigned char ch) {
    p->header_state = h_general;
    p->index = 1;
    if (p->flags & F_TRAILING) return;  // trailer lines are never framing headers
    // The first entry with this letter is only provisional: 'c' picks "connection", and narrowing
    // moves on to "content-length" if the fourth byte is 't'.
    for (int k = 0; k < kSpecialHeaderCount; ++k) {
        if (kSpecialHeaders[k][0] == static_cast<char>(http_parser_lower(ch))) {
            p->header_state = h_name_first + k;
            return;
        }
    }
}

void http_parser_header_name_byte(http_parser* p, unsigned char ch) {
    if (p->header_state == h_general) return;
    const int k = http_parser_narrow(kSpecialHeaders, kSpecialHeaderCount,
                                     p->header_state - h_name_first, p->index, ch, true);
    if (k < 0) {
        p->header_state = h_general;
        return;
    }
    p->header_state = h_name_first + k;
    ++p->index;
}

// At the colon: what the value is matched against.
bool http_parser_header_name_end(http_parser* p) {
    const unsigned hs = p->header_state;
    p->header_state = h_general;
    if (hs < h_name_first || hs >= h_name_first + kSpecialHeaderCount) return true;
    const int k = static_cast<int>(hs - h_name_first);
    // A mere prefix is no match: "connect" stops at index 7 of 10.
    if (p->index != std::strlen(kSpecialHeaders[k])) return true;
    switch (k) {
        case kConnection:
        case kProxyConnection:
            p->header_state = h_connection;
            break;
        case kTransferEncoding:
            p->header_state = h_transfer_encoding;
            break;
        case kContentLength:
            // All ones means that no length was read yet, so a second Content-Length is refused
            // even if it repeats the same number.
            if (p->content_length != UINT64_MAX) return false;
            p->header_state = h_content_length;
            break;
        case kUpgrade:
            // The name alone sets the flag; the value then runs in h_general.
            p->flags |= F_UPGRADE;
            break;
    }
    return true;
}

// Blanks before the digits are skipped and blanks after them close the number, so "12 3" is
// refused at the 3.
http_errno http_parser_header_value_byte(http_parser* p, unsigned char ch) {
    const unsigned hs = p->header_state;
    if (hs == h_content_length || hs == h_content_length_num || hs == h_content_length_ws) {
        if (http_parser_is_blank(ch)) {
            if (hs == h_content_length_num) p->header_state = h_content_length_ws;
            return HPE_OK;
        }
        if (!http_parser_is_digit(ch) || hs == h_content_length_ws)
            return HPE_INVALID_CONTENT_LENGTH;
        const uint64_t digit = ch - '0';
        uint64_t value = 0;
        // The first digit starts from 0, since content_length still holds the all-ones marker.
        if (hs == h_content_length_num) {
            // All ones means "no Content-Length", so the largest length is one below it.
            if (p->content_length > (UINT64_MAX - 1 - digit) / 10)
                return HPE_INVALID_CONTENT_LENGTH;
            value = p->content_length * 10;
        }
        value += digit;
        // Checked at each digit: with a limit of 1000, "5000" fails at its fourth digit.
        if (p->body_limit && value > p->body_limit) return HPE_INVALID_CONTENT_LENGTH;
        p->content_length = value;
        p->header_state = h_content_length_num;
        return HPE_OK;
    }
    if (hs == h_connection || hs == h_transfer_encoding) {
        p->header_state = h_general;
        for (int k = 0; k < kSpecialValueCount; ++k) {
            // The header must agree too, as 'c' begins both "close" and "chunked". Under one
            // header the first letter alone decides, with no later narrowing.
            if (kSpecialValues[k].header == hs &&
                static_cast<unsigned char>(kSpecialValues[k].text[0]) == http_parser_lower(ch)) {
                p->header_state = h_value_first + k;
                p->index = 1;
                break;
            }
        }
    } else if (hs >= h_value_first && hs < h_value_first + kSpecialValueCount) {
        const char* text = kSpecialValues[hs - h_value_first].text;
        if (static_cast<unsigned char>(text[p->index]) == http_parser_lower(ch) && ch != '\0')
            ++p->index;
        else
            p->header_state = h_general;
    } else if (hs >= h_value_matched && hs < h_value_matched + kSpecialValueCount) {
        // Anything but a blank after the full word undoes the match, as the 'd' of "closed" does.
        if (!http_parser_is_blank(ch)) p->header_state = h_general;
        return HPE_OK;
    }
    // Moving on with the word's last byte lets a value that ends right there count as matched, and
    // keeps index off the terminator.
    const unsigned now = p->header_state;
    if (now >= h_value_first && now < h_value_first + kSpecialValueCount &&
        kSpecialValues[now - h_value_first].text[p->index] == '\0')
        p->header_state = h_value_matched + (now - h_value_first);
    return HPE_OK;
}

// Flags are set only here, once the whole value is known; a partial "clos" is still in the
// h_value_first range and sets none.
http_errno http_parser_header_value_end(http_parser* p) {
    const unsigned hs = p->header_state;
    p->header_state = h_general;
    if (hs == h_content_length) return HPE_INVALID_CONTENT_LENGTH;  // no digits
    if (hs >= h_value_matched && hs < h_value_matched + kSpecialValueCount)
        p->flags |= kSpecialValues[hs - h_value_matched].flag;
    return HPE_OK;
}
