#pragma once
// The tip that the receiver asked for the on-screen keyboard: a text, a "never show" box and
// Open / Cancel. Open stores the box as "kvShowKbodTip" (1: the tip is not shown again), opens
// the keyboard and closes; Cancel only closes. Made anew at every showing by the casting screen.
#include "widgets/TipWindow.h"

class QCheckBox;

namespace kavora {

class FlatButton;
class PlainTextLabel;

class KeyboardReqWindow : public TipWindow {
    Q_OBJECT
public:
    KeyboardReqWindow();

    PlainTextLabel* tvContent() const { return content_; }
    QCheckBox* cbShow() const { return neverShow_; }
    FlatButton* btnOpen() const { return open_; }
    FlatButton* btnClose() const { return close_; }

    void openSys();
    void closeWin();

private:
    PlainTextLabel* content_;
    QCheckBox* neverShow_;
    FlatButton* open_;
    FlatButton* close_;
};

}  // namespace kavora
