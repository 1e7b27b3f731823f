#pragma once
// Helpers shared by the tests.
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <functional>

namespace kavora::test {

// Runs the main event loop until pred is true or the time is up; returns pred's last value.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);
// Runs the main event loop for ms milliseconds.
void spin(int ms);

// The source tree's tests folder (fixtures, python oracles).
QString testsSourceDir();
// A fresh temporary folder for one test, removed with it.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// Runs a program with an argument vector, returns its exit code (-1 when it could not start);
// output receives stdout and stderr together.
int runProgram(const QString& program, const QStringList& arguments, QString* output = nullptr,
               int timeoutMs = 30000);
// The same with DISPLAY set to an X display for that program alone.
int runOnDisplay(const QString& display, const QString& program, const QStringList& arguments,
                 QString* output = nullptr, int timeoutMs = 30000);

}  // namespace kavora::test
