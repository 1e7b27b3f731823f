#pragma once
// SIGTERM, SIGINT and SIGHUP end the application through its normal quit path. The handler only
// writes the signal's number to a pipe; the main thread reads it and runs the callback.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace kavora {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // One instance per process; it installs the handlers and restores the previous ones when it
    // goes away.
    explicit QuitSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~QuitSignals() override;

private:
    void readSignals();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kavora
