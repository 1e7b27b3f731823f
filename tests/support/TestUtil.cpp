/*
 * Waits by pumping the Qt event loop in short slices, and runs child programs under a time limit.
 * runProgram() and runOnDisplay() differ only in the environment they prepare; both leave the work
 * to run(), which blocks without pumping events.
 */
#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

namespace kavora::test {

bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        // A last check, so that a condition met during the final slice still counts.
        if (timer.elapsed() > timeoutMs) return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() returns at once when nothing is pending, so without this pause the loop
        // would keep a processor busy.
        QThread::msleep(1);
    }
    return true;
}

void spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

QString testsSourceDir() {
    return QStringLiteral(KAVORA_TESTS_SOURCE_DIR);
}

TempDir::TempDir() {
    dir_.setAutoRemove(true);
}

namespace {
// Gives -1 for a program that did not start, overran the limit or crashed. After an overrun,
// output still holds what was printed until then.
int run(QProcess& process, const QString& program, const QStringList& arguments, QString* output,
        int timeoutMs) {
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return -1;
    process.waitForFinished(timeoutMs);
    if (output) *output = QString::fromUtf8(process.readAll());
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
}  // namespace

int runProgram(const QString& program, const QStringList& arguments, QString* output,
               int timeoutMs) {
    QProcess process;
    return run(process, program, arguments, output, timeoutMs);
}

int runOnDisplay(const QString& display, const QString& program, const QStringList& arguments,
                 QString* output, int timeoutMs) {
    QProcess process;
    // Starts from the current environment because setProcessEnvironment() replaces the child's
    // whole set, PATH and HOME included.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(env);
    return run(process, program, arguments, output, timeoutMs);
}

}  // namespace kavora::test
