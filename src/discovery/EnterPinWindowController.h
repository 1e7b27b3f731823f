#pragma once
// The receiver-password window: a title naming the receiver, a masked password field (digits
// and letters, at most 8, read back in upper case), Cancel and Confirm. Confirm sends the
// password to the receiver on the command socket; the screen that owns the socket reads the
// answer. The typed password is forgotten at every close.
#include <QString>

#include "widgets/TextFieldExpand.h"
#include "widgets/TipWindow.h"

namespace kavora {

class FlatButton;
class PinFormatter;
class PlainTextLabel;

class EnterPinWindowController : public TipWindow, public TextFieldExpandOperator {
    Q_OBJECT
public:
    static constexpr int kPasswordMaxLength = 8;

    static EnterPinWindowController* sharedInteractionTipWindow();

    PlainTextLabel* enterPin_tipTittle() const { return tipTittle_; }
    TextFieldExpand* enterPin_pinTextField() const { return pinTextField_; }
    FlatButton* enterPin_cancelButton() const { return cancelButton_; }
    FlatButton* enterPin_confirmButton() const { return confirmButton_; }
    PlainTextLabel* enterPin_inputEmptyTip() const { return inputEmptyTip_; }
    PinFormatter* pinFormatter() const { return pinFormatter_; }
    QString tmpEditVal() const { return tmpEditVal_; }
    void setTmpEditVal(const QString& value) { tmpEditVal_ = value; }

    // Shows the window with its field empty and this title line.
    void showWithTitle(const QString& title);

    void enterPin_confirmButtonClickAction() { confirmCheckPinPack(); }
    void inputEnterKeyAction() { confirmCheckPinPack(); }
    void enterPin_EnterKeyIsUpOperator(std::uint16_t) override { inputEnterKeyAction(); }
    void confirmCheckPinPack();
    void enterPin_cancelButtonClickAction();
    void controlTextDidChange();
    bool removeChinese() const;
    void afterCloseWindowPack();

private:
    friend EnterPinWindowController* sharedWindow<EnterPinWindowController>();
    EnterPinWindowController();
    void clearPassword();

    PlainTextLabel* tipTittle_;
    TextFieldExpand* pinTextField_;
    FlatButton* cancelButton_;
    FlatButton* confirmButton_;
    PlainTextLabel* inputEmptyTip_;
    PinFormatter* pinFormatter_;
    QString tmpEditVal_;
};

}  // namespace kavora
