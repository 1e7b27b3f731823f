/*
 * Lets a caller wait for one window while events are still handled, by running a nested event loop
 * inside the call. runs_ pairs each window with its loop; stopModal quits the loop of the given
 * window, and runModalForWindow then cleans up and returns. If window B's run started inside A's,
 * stopping A takes effect only after B's loop has ended, because B's call sits above it on the
 * stack.
 */
#include "widgets/ModalSession.h"

#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace kavora {
namespace {

// Runs a local event loop per modal window; runs nest, each ends only by its own window.
class EventLoopModalSession : public ModalSession {
public:
    void runModalForWindow(QWidget* window) override {
        if (!window || isRunningModal(window)) return;
        const QPointer<QWidget> guard(window);
        QEventLoop loop;
        // A window destroyed during its run ends the loop too; otherwise the caller could wait
        // forever.
        QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
        runs_.push_back({window, &loop});
        const bool madeModal = window->windowModality() == Qt::NonModal;
        if (madeModal) {
            // Modality takes effect when a window is shown.
            window->setProperty(kModalReshowProperty, true);
            window->hide();
            window->setWindowModality(Qt::ApplicationModal);
            window->show();
            window->setProperty(kModalReshowProperty, false);
        } else if (!window->isVisible()) {
            window->show();
        }
        window->raise();
        window->activateWindow();
        loop.exec(QEventLoop::DialogExec);
        // Undone only if this run set the modality and the window still exists and is hidden.
        if (guard && madeModal && !guard->isVisible()) guard->setWindowModality(Qt::NonModal);
        // Matched by loop, since the window may be gone; the entry must not outlive the local
        // loop.
        runs_.erase(std::remove_if(runs_.begin(), runs_.end(),
                                   [&loop](const Run& r) { return r.loop == &loop; }),
                    runs_.end());
    }
    void stopModal(QWidget* window) override {
        for (const Run& run : runs_)
            if (run.window == window) run.loop->quit();
    }
    bool isRunningModal(const QWidget* window) const override {
        return std::any_of(runs_.begin(), runs_.end(),
                           [window](const Run& r) { return r.window == window; });
    }

private:
    struct Run {
        // Only compared, never dereferenced, so it may point to a destroyed window.
        const QWidget* window;
        QEventLoop* loop;
    };
    std::vector<Run> runs_;
};

ModalSession* g_override = nullptr;

}  // namespace

ModalSession& modalSession() {
    static EventLoopModalSession standard;
    return g_override ? *g_override : standard;
}

void setModalSession(ModalSession* session) {
    g_override = session;
}

}  // namespace kavora
