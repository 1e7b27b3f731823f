#pragma once
// Text helpers of the stream server.

// Returns the text at *cursor and ends it at the first occurrence of delimiter, moving *cursor
// past the delimiter, or to none when the delimiter does not occur. None when *cursor is none.
char* utils_split_at(char** cursor, const char* delimiter);

// Reads a whole file into a new NUL-terminated buffer (freed with free) and returns its length:
// -1 when the file cannot be opened, -2 when memory runs out, -3 when fewer bytes were read
// than the file's size.
int utils_load_file(char** out, const char* path);

// Upper-case hexadecimal without separators. Needs a size of at least 2 * count + 1, else -1;
// returns 2 * count + 1.
int utils_hwaddr_plain_hex(char* buffer, int size, const unsigned char* bytes, int count);
// Lower-case hexadecimal pairs joined by ':'. Needs a size of at least 3 * count, else -1;
// returns the text's length + 1.
int utils_hwaddr_colon_hex(char* buffer, int size, const unsigned char* bytes, int count);

// Position of the first occurrence of pattern at or after start (below 0 counts as 0), or -1;
// also -1 when the text is shorter than the pattern or than start.
int string_find_from(const char* text, const char* pattern, int start);
// Position of the last occurrence of pattern, or -1.
int string_find_last(const char* text, const char* pattern);
// Where the last "rtsp://" begins in the URL, compared without regard to case; -1 for no URL.
// Only the first 1023 characters of a longer URL are looked at.
int rtsp_url_position(const char* url);
