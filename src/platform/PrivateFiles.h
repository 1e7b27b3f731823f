#pragma once
// Folders and files that hold the user's data (preferences, the receiver records, the logs: the
// names and addresses of receivers and what they said) are the user's alone, whatever the umask:
// folders 0700, files 0600.
#include <QString>

namespace kavora {

// Makes the folder and every missing one above it; each folder made here is 0700, and so is the
// folder itself when it is the application's own (an existing folder that others may share, a
// temporary folder say, keeps its mode otherwise). False when it cannot be made.
bool makePrivateFolder(const QString& path, bool applicationsOwn);
// Creates the file empty when it is missing and gives it mode 0600; false when that fails.
bool makePrivateFile(const QString& path);

}  // namespace kavora
