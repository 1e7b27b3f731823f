#pragma once
// A window that asks for something: a picture, a title, an explanation and two buttons (the
// choice it is about on the right, the other one on the left). The make of the permission
// windows. Texts are plain text, wrapped.
#include <QImage>

#include "widgets/TipWindow.h"

class QLabel;
class QVBoxLayout;

namespace kavora {

class FlatButton;
class PlainTextLabel;

class PromptWindow : public TipWindow {
    Q_OBJECT
public:
    // Whether this prompt shows, or waits for the one that shows to close.
    bool isShownOrWaiting() const;
    // Closes the prompt that shows and drops those waiting: their questions have gone with
    // what asked them (a cast that ended).
    static void closePrompts();

protected:
    // Shows the prompt floating, centred on the screen, raised and focused. While another
    // prompt shows, this one waits and shows once that one has closed: one question at a time.
    void showPrompt();

    static constexpr int kContentWidth = 376;  // of the texts and of what is added below them

    PromptWindow(const QImage& picture, const QString& secondaryTitle, const QString& primaryTitle);
    virtual void primaryClicked() = 0;
    virtual void secondaryClicked() = 0;
    // Adds a widget below the texts (and what was added before), above the buttons.
    void addContent(QWidget* widget, int spaceAbove);

    QLabel* picture_;
    PlainTextLabel* title_;
    PlainTextLabel* text_;
    FlatButton* secondary_;
    FlatButton* primary_;

private:
    void present();

    QVBoxLayout* layout_;
    int contentEnd_ = 0;  // where the next added widget goes in layout_
};

}  // namespace kavora
