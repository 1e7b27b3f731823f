#pragma once
// The two program runners. Programs run with an argument vector; no text is handed to a shell.
#include <QString>
#include <QStringList>
#include <optional>

namespace kavora {

// Runs the program in the user's home folder with standard output and standard error joined and
// waits for its end. The output when the exit status is 0 and the output is valid UTF-8, else
// none. Logs the command and its output, or the failure.
std::optional<QString> runScripWithoutAdmin(const QString& program, const QStringList& arguments);

// Runs the program and returns what it wrote to standard output, whatever its exit status; the
// empty text when it could not be started.
QString executeCommand(const QString& program, const QStringList& arguments);

}  // namespace kavora
