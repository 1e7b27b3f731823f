/*
 * Turns signals into ordinary calls from the Qt event loop, where code that is forbidden in a
 * signal handler may run. The pipe and saved actions are file-wide because a handler receives no
 * object pointer. The pipe exists before the handlers are installed, so the first signal already
 * has somewhere to go.
 */
#include "app/QuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>

#include "core/Logger.h"

namespace kavora {
namespace {

constexpr std::array<int, 3> kQuitSignals{SIGTERM, SIGINT, SIGHUP};
int gPipe[2] = {-1, -1};
struct sigaction gPrevious[kQuitSignals.size()];

void onQuitSignal(int signal) {
    // The handler may interrupt code that is about to read errno, so the value is put back after
    // the write.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &number, 1);
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    // O_NONBLOCK keeps the handler from hanging on a full pipe and lets the loop in readSignals
    // end once the pipe is empty.
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        KVLogError("no quit-signal pipe; signals end the process without the quit path");
        return;
    }
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readSignals(); });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i)
        ::sigaction(kQuitSignals[i], &action, &gPrevious[i]);
}

QuitSignals::~QuitSignals() {
    if (gPipe[0] < 0) return;
    // The old handlers come back before the pipe closes; otherwise a late signal would write to a
    // closed or reused descriptor.
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i)
        ::sigaction(kQuitSignals[i], &gPrevious[i], nullptr);
    delete notifier_;
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

void QuitSignals::readSignals() {
    unsigned char numbers[16];
    ssize_t n;
    while ((n = ::read(gPipe[0], numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            KVLogInfo("signal {} received: quitting", static_cast<int>(numbers[i]));
            if (onSignal_) onSignal_(numbers[i]);
        }
    }
}

}  // namespace kavora
