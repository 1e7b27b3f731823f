#pragma once
// What start-up and the application menu need of the sender-name window
// (ModifyDeviceNameWindowController::sharedInteractionTipWindow).
#include <QString>

namespace kavora {

class SenderNamePrompt {
public:
    virtual ~SenderNamePrompt() = default;
    // First start without a stored name: the window floats above the searching screen, its
    // confirm button carries the identifier "firstNoDeviceName" and its edit box has the focus.
    virtual void showFirstStartPrompt() = 0;
    // The menu's name item: the window with the stored name in its edit box, which has focus.
    virtual void showToEdit(const QString& currentName) = 0;
};

}  // namespace kavora
