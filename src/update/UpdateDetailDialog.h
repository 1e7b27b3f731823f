#pragma once
// The update dialog with the update text. Opened with fromType 0 (at start-up), its update
// button posts "app_KavoraStartUpdate", with fromType 1 (the About window) "KavoraStartUpdate";
// either closes the dialog. Cancelling the start-up dialog stores the time under
// "ReqUpdateTimeRemain".
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace kavora {

class UpdateDetailDialog {
public:
    virtual ~UpdateDetailDialog() = default;
    virtual void showWindow(int fromType) = 0;
    // The text of the updateDetails field.
    virtual void setUpdateDetails(const QString& text) = 0;
    // The dialog's window, for placing it; null while there is none.
    virtual QWidget* window() = 0;
};

// Seconds since 1970, as the dialog stores a dismissal.
using UpdateClock = std::function<double()>;
// The dialog window (UpdateDetailDialogWindow); clock default: the system's.
std::unique_ptr<UpdateDetailDialog> makeUpdateDetailDialog(UpdateClock clock = {});

// Whether the start-up dialog stays away: it was dismissed less than 259200 s (three days)
// before now. A dismissal dated after now (the clock was set back) counts as long ago.
bool updateDialogStaysAway(double now, double dismissedAt);
inline constexpr double kUpdateDialogQuietSeconds = 259200;

}  // namespace kavora
