#pragma once
// Runs the tools these tests check against: python3 with a script of this folder, and openssl.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "support/TestUtil.h"

namespace kavora::test {

// Runs python3 <this folder>/<script> <file of the lines> <extra...>; the lines of its output,
// or nullopt with the output in *failure.
inline std::optional<std::vector<std::string>> runCryptoOracle(
    const QString& script, const std::vector<std::string>& lines, QString* failure,
    const QStringList& extra = {}) {
    TempDir dir;
    QFile input(dir.file("input"));
    if (!input.open(QIODevice::WriteOnly)) return std::nullopt;
    for (const std::string& line : lines)
        input.write(QByteArray::fromStdString(line + "\n"));
    input.close();
    QString output;
    const QStringList arguments =
        QStringList{testsSourceDir() + "/streamserver_crypto/" + script, input.fileName()} + extra;
    if (runProgram("python3", arguments, &output, 120000) != 0) {
        *failure = output;
        return std::nullopt;
    }
    std::vector<std::string> result;
    for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
        result.push_back(line.trimmed().toStdString());
    }
    return result;
}

// Runs python3 <this folder>/<script> <arguments...>; its exit code, its output in *output.
inline int runCryptoScript(const QString& script, const QStringList& arguments,
                           QString* output = nullptr) {
    return runProgram("python3",
                      QStringList{testsSourceDir() + "/streamserver_crypto/" + script} + arguments,
                      output, 120000);
}

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    return file.write(bytes) == bytes.size();
}

// openssl with these arguments; its exit code, its output in *output.
inline int runOpenssl(const QStringList& arguments, QString* output = nullptr) {
    return runProgram("openssl", arguments, output, 120000);
}

inline QByteArray hexBytes(const char* hex) {
    return QByteArray::fromHex(hex);
}

}  // namespace kavora::test
