#pragma once
// The connecting tip: a message, a spinner and Cancel, shown while a screen connects to a
// receiver. Cancel tells the screen that opened the tip (by the button's identifier) and closes
// the tip; every close tells both screens (their command sockets go).
#include "widgets/CircularProgressIndicator.h"
#include "widgets/TipWindow.h"

namespace kavora {

class ConnectTipOperator;
class FlatButton;
class PlainTextLabel;

class ConnectTipWindowController : public TipWindow {
    Q_OBJECT
public:
    static ConnectTipWindowController* sharedConnectTipWindow();

    PlainTextLabel* connectTip_tipLabel() const { return tipLabel_; }
    CircularProgressIndicator* connectTip_tipCircularIndicator() const { return indicator_; }
    FlatButton* connectTip_cancelButton() const { return cancelButton_; }
    // Not owned: the screen's handshake, which lives for the process.
    ConnectTipOperator* connectTipDelegate() const { return delegate_; }
    void setConnectTipDelegate(ConnectTipOperator* delegate) { delegate_ = delegate; }

    // Shows the tip floating with the message, Cancel's title and identifier, the spinner
    // running and the screen as its delegate; a second caller overwrites the first.
    void createConnectTipWindow(const QString& message, const QString& buttonTittle,
                                const QString& buttonIdentify, ConnectTipOperator* delegate);

    void connectTip_cancelButtonClickAction();
    void afterCloseWindowPack();

private:
    friend ConnectTipWindowController* sharedWindow<ConnectTipWindowController>();
    ConnectTipWindowController();

    PlainTextLabel* tipLabel_;
    CircularProgressIndicator* indicator_;
    FlatButton* cancelButton_;
    ConnectTipOperator* delegate_ = nullptr;
};

}  // namespace kavora
