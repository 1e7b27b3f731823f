/*
 * Starts an Xvfb server, waits for the display number it picks, and runs programs against that
 * display. If Xvfb is missing, fails to start or reports no number in time, construction still
 * completes and display_ stays empty, so callers check for that before run().
 */
#include "support/XvfbServer.h"

#include <QElapsedTimer>
#include <QStandardPaths>

#include "support/TestUtil.h"

namespace kavora::test {

bool XvfbServer::isInstalled() {
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

XvfbServer::XvfbServer(const QString& screen) {
    if (!isInstalled()) return;
    // -displayfd 1: the server picks a free display number and writes it to its standard output.
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.setStandardErrorFile(QProcess::nullDevice());
    // With -noreset the server keeps its state when its last client leaves, so one program after
    // another can use the same display.
    QStringList arguments{QStringLiteral("-displayfd"),
                          QStringLiteral("1"),
                          QStringLiteral("-screen"),
                          QStringLiteral("0"),
                          screen,
                          QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"),
                          QStringLiteral("-noreset")};
    // What the capture and remote control use.
    for (const char* extension : {"XTEST", "RANDR", "DAMAGE", "XFIXES", "MIT-SHM"})
        arguments << QStringLiteral("+extension") << QString::fromLatin1(extension);
    server_.start(QStringLiteral("Xvfb"), arguments);
    if (!server_.waitForStarted(10000)) return;
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    // Waits for the newline, as the number may come in parts: "9" followed by "9\n" must give
    // ":99", not ":9".
    while (!out.contains('\n') && timer.elapsed() < 20000 && server_.state() == QProcess::Running) {
        server_.waitForReadyRead(200);
        out += server_.readAllStandardOutput();
    }
    if (out.contains('\n')) display_ = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
}

XvfbServer::~XvfbServer() {
    if (server_.state() == QProcess::NotRunning) return;
    // Asks the server to end first, and kills it only if it is still there after five seconds.
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished(5000);
    }
}

// Uses the default limit of runOnDisplay(), 30 seconds, and returns -1 when that is exceeded.
int XvfbServer::run(const QString& program, const QStringList& arguments, QString* output) {
    return runOnDisplay(display_, program, arguments, output);
}

}  // namespace kavora::test
