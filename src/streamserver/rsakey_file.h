#pragma once
// Reads the server key's PEM text from a file. The file must be a regular file that neither its
// group nor others may read or write (mode 0600 or stricter): a key others can read is no proof.

enum {
    RSAKEY_FILE_CANNOT_OPEN = -1,
    RSAKEY_FILE_NOT_REGULAR = -2,
    RSAKEY_FILE_EXPOSED = -3,     // the mode gives the group or others access
    RSAKEY_FILE_UNREADABLE = -4,  // a read error, or larger than a key file can be
};

// The text's length and a NUL-terminated copy in *text (hand it to rsakey_free_pem_text), or a
// negative RSAKEY_FILE_ code with nothing handed out.
int rsakey_read_pem_file(const char* path, char** text);
// Wipes and frees a text from rsakey_read_pem_file.
void rsakey_free_pem_text(char* text);
