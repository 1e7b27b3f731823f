#pragma once
// The update dialog's window: the heading, the change notes (plain text, as the service sent
// them), and the update and cancel buttons. Each owner makes its own and reuses it.
#include "update/UpdateDetailDialog.h"
#include "widgets/TipWindow.h"

namespace kavora {

class FlatButton;
class PlainTextLabel;

class UpdateDetailDialogWindow final : public TipWindow, public UpdateDetailDialog {
    Q_OBJECT
public:
    explicit UpdateDetailDialogWindow(UpdateClock clock = {});

    void showWindow(int fromType) override;
    void setUpdateDetails(const QString& text) override;
    QWidget* window() override { return this; }

    void initView();
    void updateNow();
    void closeDialog();

    int fromType() const { return fromType_; }
    PlainTextLabel* updateTitle() const { return updateTitle_; }
    PlainTextLabel* updateDTitle() const { return updateDTitle_; }
    PlainTextLabel* updateDetails() const { return updateDetails_; }
    FlatButton* cancelBtn() const { return cancelBtn_; }
    FlatButton* updateBtn() const { return updateBtn_; }

private:
    UpdateClock clock_;
    int fromType_ = 0;
    PlainTextLabel* updateTitle_;
    PlainTextLabel* updateDTitle_;
    PlainTextLabel* updateDetails_;
    FlatButton* cancelBtn_;
    FlatButton* updateBtn_;
};

}  // namespace kavora
