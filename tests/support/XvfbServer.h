#pragma once
// A private X screen of one test process (Xvfb, display number chosen by the server itself),
// stopped with the object. Tests that move the pointer or take the keyboard use their own, so
// that tests running at the same time never feel each other's input.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kavora::test {

class XvfbServer {
public:
    // screen: Xvfb's "WxHxD".
    explicit XvfbServer(const QString& screen = QStringLiteral("1920x1080x24"));
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    static bool isInstalled();
    // ":N", or empty when the server did not start.
    QString display() const { return display_; }
    // Runs a program against this screen (DISPLAY set); its exit code, -1 when it did not run.
    int run(const QString& program, const QStringList& arguments, QString* output = nullptr);

private:
    QProcess server_;
    QString display_;
};

}  // namespace kavora::test
