#pragma once
// Modal runs of windows. A caller that must wait for the user runs the window modally: the call
// returns when the window's run is stopped (its own close stops it). Tests replace the session to
// drive or watch the runs.
class QWidget;

namespace kavora {

// Set on a window while a modal run hides and shows it again to make it modal: that hide is no
// close.
inline constexpr char kModalReshowProperty[] = "kavoraModalReshow";

class ModalSession {
public:
    virtual ~ModalSession() = default;
    // Blocks other windows' input and returns when stopModal(window) is called.
    virtual void runModalForWindow(QWidget* window) = 0;
    // Ends the run of that window; nothing when it is not running.
    virtual void stopModal(QWidget* window) = 0;
    virtual bool isRunningModal(const QWidget* window) const = 0;
};

// The session in use: the event-loop one unless a test set another.
ModalSession& modalSession();
// Replaces the session (not owned; null restores the default).
void setModalSession(ModalSession* session);

}  // namespace kavora
