#pragma once
// A tip window with a message and one button: the make of the shared tip windows. The message is
// plain text, centred and wrapped; the window grows with a long message.
#include "widgets/TipWindow.h"

class QFrame;

namespace kavora {

class FlatButton;
class PlainTextLabel;

class OneButtonTipWindow : public TipWindow {
    Q_OBJECT
public:
    // Shows the window floating, then sets the message, the button's title and identifier; a
    // second caller overwrites what the first one set.
    void showTip(const QString& message, const QString& buttonTitle, const QString& identifier);

protected:
    OneButtonTipWindow();
    // The button was pressed.
    virtual void buttonClicked() = 0;

    QFrame* box_;
    PlainTextLabel* text_;
    FlatButton* button_;
};

}  // namespace kavora
