/*
 * Starts a program, blocks the calling thread until it ends, and hands back its output as text.
 * One runner reports a start failure, a crash, a non-zero exit or undecodable output as no value,
 * the other returns what it read.
 */
#include "core/ScriptRunner.h"

#include <QDir>
#include <QProcess>
#include <QStringDecoder>

#include "core/Logger.h"

namespace kavora {
namespace {

QString commandText(const QString& program, const QStringList& arguments) {
    return (QStringList{program} + arguments).join(QLatin1Char(' '));
}

// decode() returns a lazy result; assigning it to a QString runs the conversion, so hasError()
// must be asked afterwards. Stateless makes a sequence cut off at the end an error instead of
// keeping it for a next call.
std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace

std::optional<QString> runScripWithoutAdmin(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(QDir::homePath());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // -1 means no time-out: a program that never ends blocks here.
    const bool finished = process.waitForStarted() && process.waitForFinished(-1);
    const QByteArray output = process.readAll();
    std::optional<QString> text;
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        text = strictUtf8(output);
    if (!text) {
        KVLogInfo("runScripWithoutAdmin failed.");
        return std::nullopt;
    }
    KVLogInfo("runScripWithoutAdmin,{}", commandText(program, arguments));
    KVLogInfo("runScripWithoutAdmin out = [{}]", *text);
    return text;
}

QString executeCommand(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForStarted()) return {};
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace kavora
