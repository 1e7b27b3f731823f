#pragma once
// The update dialog with the update text. Opened with fromType 0 (at start-up), its update
// button posts "app_KavoraStartUpdate", and closing it without updating stores the time under
// "ReqUpdateTimeRemain".
#include <QString>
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

std::unique_ptr<UpdateDetailDialog> makeUpdateDetailDialog();

}  // namespace kavora
