#pragma once
// The moderator's request window: a message with Cancel and Confirm. Its confirm button's
// identifier tells what it asks; the one in use is "cast_serverInviteCast", the receiver's
// invitation to cast, for which the buttons read "ConfirmButton_Invitate" and
// "CancelButton_Invitate" and answering posts "confirmInviteCast" or "cancelInviteCast"
// (whose observer answers the receiver). With any other identifier the buttons only close it.
// The message is plain text. One instance; main thread only.
#include <QString>

#include "widgets/TipWindow.h"

class QFrame;

namespace kavora {

class FlatButton;
class PlainTextLabel;

inline constexpr char kCastServerInviteCast[] = "cast_serverInviteCast";

class MasterControlRequestWindowController : public TipWindow {
    Q_OBJECT
public:
    static MasterControlRequestWindowController* sharedInteractionTipWindow();

    QFrame* masterConReq_horizontalLine() const { return line_; }
    PlainTextLabel* masterConReq_multiText() const { return text_; }
    FlatButton* masterConReq_cancelButton() const { return cancel_; }
    FlatButton* masterConReq_confirmButton() const { return confirm_; }
    QString confirmIdentifier() const;

    // Shows the window floating with the message and the confirm button's identifier; the
    // invitation's identifier gives the buttons their invitation titles.
    void creatRequestWindow(const QString& message, const QString& confirmButtonIdentify);
    // The buttons' own titles again ("ConfirmButton", "CancelButton").
    void restoreButtonTitles();

    void masterConReq_confirmButtonClickAction();
    void masterConReq_cancelButtonClickAction();

private:
    friend MasterControlRequestWindowController*
    sharedWindow<MasterControlRequestWindowController>();
    MasterControlRequestWindowController();
    void answer(const char* notification);

    QFrame* line_;
    PlainTextLabel* text_;
    FlatButton* cancel_;
    FlatButton* confirm_;
};

}  // namespace kavora
