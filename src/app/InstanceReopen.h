#pragma once
// Re-opening a running instance: starting the application again while it runs asks the first
// instance to show its window, as a second launch does on a desktop with a launcher.
//
// The instance that holds the instance lock listens on a local socket beside the lock file
// (the runtime folder, which only its user can enter; the socket is made for the user alone).
// A second instance connects, writes "reopen\n" and waits for "ok\n". Only the holder of the
// lock listens, so an old socket file left by a crashed instance is removed safely.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace kavora {

class ReopenListener : public QObject {
public:
    // <runtime folder>/<bundle id>.socket
    static QString defaultPath();
    explicit ReopenListener(QString path = defaultPath(), QObject* parent = nullptr);
    ~ReopenListener() override;

    // Calls onReopen on the main thread for every request. False (logged) when it cannot listen.
    bool listen(std::function<void()> onReopen);

private:
    void takeConnection();

    QString path_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> onReopen_;
};

// Asks the instance that listens at path to show its window; true once it said so within
// timeoutMs.
bool askRunningInstanceToReopen(const QString& path = ReopenListener::defaultPath(),
                                int timeoutMs = 3000);

}  // namespace kavora
