#pragma once
// The window shown while a lost cast is retried: "attempt k of 5" and a Cancel button whose
// identifier names the attempt ("<k>_reconnect"). Cancel closes the window and tells its delegate.
#include <QPointer>
#include <QString>

#include "widgets/OneButtonTipWindow.h"

namespace kavora {

class ReconnectingWindowOperator {
public:
    virtual ~ReconnectingWindowOperator() = default;
    virtual void reconnecting_cancelButtonClick() {}
};

class ReconnectingWindowController : public OneButtonTipWindow {
    Q_OBJECT
public:
    static ReconnectingWindowController* sharedReconnectingWindow();

    PlainTextLabel* reconnecting_tipContext() const { return text_; }
    FlatButton* reconnecting_cancelButton() const { return button_; }

    void setReconnectingWindowDelegate(ReconnectingWindowOperator* delegate) {
        reconnectingWindowDelegate_ = delegate;
    }
    ReconnectingWindowOperator* reconnectingWindowDelegate() const {
        return reconnectingWindowDelegate_;
    }

    // Shows the window floating for attempt k of total.
    void showAttempt(int attempt, int total);
    void reconnecting_cancelButtonClickAction();

protected:
    void buttonClicked() override { reconnecting_cancelButtonClickAction(); }

private:
    friend ReconnectingWindowController* sharedWindow<ReconnectingWindowController>();
    ReconnectingWindowController();

    ReconnectingWindowOperator* reconnectingWindowDelegate_ = nullptr;
};

}  // namespace kavora
