#pragma once
// The question whether a receiver that started a cast by itself may show this computer's screen,
// asked when nobody chose that receiver (the automatic connection). One question at a time; its
// answer goes to the asker only.
#include <functional>

#include "widgets/PromptWindow.h"

namespace kavora {

class ReceiverCastRequestWindowController : public PromptWindow {
    Q_OBJECT
public:
    static ReceiverCastRequestWindowController* sharedReceiverCastRequestWindow();

    FlatButton* allowButton() const { return primary_; }
    FlatButton* denyButton() const { return secondary_; }

    // Asks about the receiver of that name; answer(true) on Allow, answer(false) on Don't
    // Allow or when the window closes unanswered. A new question replaces one not yet answered,
    // which then gets false.
    void ask(const QString& receiverName, std::function<void(bool allowed)> answer);

protected:
    void primaryClicked() override;
    void secondaryClicked() override;

private:
    void answer(bool allowed);

    std::function<void(bool)> answer_;
    friend ReceiverCastRequestWindowController* sharedWindow<ReceiverCastRequestWindowController>();
    ReceiverCastRequestWindowController();
};

}  // namespace kavora
