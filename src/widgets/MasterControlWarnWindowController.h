#pragma once
// The shared one-button tip window. Its button's identifier, set by the caller, tells what the
// button does: four identifiers withdraw a request that waits for the moderator (the button
// posts the matching notification); every other one only closes the window. Callers also read
// the identifier back to learn which message is on screen.
#include <QString>

#include "widgets/OneButtonTipWindow.h"
#include "widgets/WidgetNotifications.h"

namespace kavora {

class MasterControlWarnWindowController : public OneButtonTipWindow {
    Q_OBJECT
public:
    static MasterControlWarnWindowController* sharedInteractionTipWindow();

    QFrame* masterConWarn_box() const { return box_; }
    PlainTextLabel* masterConWarn_multiText() const { return text_; }
    FlatButton* masterConWarn_button() const { return button_; }

    // Shows the tip floating with a message, a button title and the button's identifier; a
    // second caller overwrites what the first one set.
    void creatWarnWindow(const QString& message, const QString& buttonTittle,
                         const QString& buttonIdentify);

    void masterConWarn_buttonClickAction();
    void enterConfirmButtonClickAction();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void stopModalAction() override;
    void buttonClicked() override { masterConWarn_buttonClickAction(); }

private:
    friend MasterControlWarnWindowController* sharedWindow<MasterControlWarnWindowController>();
    MasterControlWarnWindowController() = default;
};

}  // namespace kavora
