#pragma once
// The sender-name window: the name by which receivers list and show this computer, stored in
// "KavoraMacClientName". Asked for once at the first start when no name is stored, opened from
// the menus at any time; a name confirmed while connecting is reported to the receiver again
// ("sendClientInformation").
//
// The name holds at most 13 UTF-16 code units; it is stored without control characters and
// without white space at either end (it goes into the receivers' text protocols).
#include <QString>

#include "widgets/PromptWindow.h"
#include "widgets/TextFieldExpand.h"

namespace kavora {

// The Confirm button's identifier while the first-start prompt is pending.
inline constexpr char kFirstNoDeviceName[] = "firstNoDeviceName";
inline constexpr int kDeviceNameMaxLength = 13;  // UTF-16 code units

class ModifyDeviceNameWindowController : public PromptWindow, public TextFieldExpandOperator {
    Q_OBJECT
public:
    static ModifyDeviceNameWindowController* sharedInteractionTipWindow();

    QLabel* modifyDeviceName_imageView() const { return picture_; }
    PlainTextLabel* modifyDeviceName_tipTittle() const { return title_; }
    PlainTextLabel* modifyDeviceName_tipContent() const { return text_; }
    TextFieldExpand* modifyDeviceName_editBox() const { return editBox_; }
    FlatButton* modifyDeviceName_cancelButton() const { return secondary_; }
    FlatButton* modifyDeviceName_confirmButton() const { return primary_; }
    PlainTextLabel* modifyDeviceName_InputEmptyTip() const { return inputEmptyTip_; }

    // The first start with no stored name: floating, Cancel stores the login name.
    void showForFirstStart();
    // The device-name menu items: the field shows the stored name.
    void showForDeviceNameItem();

    void modifyDeviceName_confirmButtonClickAction();
    void modifyDeviceName_cancelButtonClickAction();
    void modifyDeviceName_inputEnterKeyAction();
    void modifyDeviceName_EnterKeyIsUpOperator(std::uint16_t keyCode) override;
    void controlTextDidChange();
    void afterCloseWindowPack();

    // A name as it is stored: control characters (C0 and DEL) removed, white space trimmed from
    // both ends, at most 13 code units (never half a surrogate pair).
    static QString sanitizedDeviceName(const QString& name);

protected:
    void primaryClicked() override { modifyDeviceName_confirmButtonClickAction(); }
    void secondaryClicked() override { modifyDeviceName_cancelButtonClickAction(); }

private:
    friend ModifyDeviceNameWindowController* sharedWindow<ModifyDeviceNameWindowController>();
    ModifyDeviceNameWindowController();
    void markNotFirstTimeInstall();

    TextFieldExpand* editBox_;
    PlainTextLabel* inputEmptyTip_;
};

}  // namespace kavora
