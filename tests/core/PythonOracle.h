#pragma once
// Runs one of this folder's python3 oracles over texts: they go to a file, one hexadecimal UTF-8
// text a line (so any character survives), and the oracle prints one answer a line.
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>

#include "support/TestUtil.h"

namespace kavora::test {

// The answers, or none when the oracle failed (its output is in *failure then).
inline std::optional<QStringList> runPythonOracle(const QString& script, const QStringList& texts,
                                                  const QStringList& extraArguments,
                                                  QString* failure) {
    TempDir dir;
    QFile input(dir.file("texts"));
    if (!input.open(QIODevice::WriteOnly)) return std::nullopt;
    for (const QString& text : texts)
        input.write(text.toUtf8().toHex() + "\n");
    input.close();
    QString output;
    const QStringList arguments =
        QStringList{testsSourceDir() + "/core/" + script, input.fileName()} + extraArguments;
    if (runProgram("python3", arguments, &output) != 0) {
        *failure = output;
        return std::nullopt;
    }
    return output.split('\n', Qt::SkipEmptyParts);
}

}  // namespace kavora::test
