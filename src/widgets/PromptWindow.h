#pragma once
// A window that asks for something: a picture, a title, an explanation and two buttons (the
// choice it is about on the right, the other one on the left). The make of the permission
// windows. Texts are plain text, wrapped.
#include <QImage>

#include "widgets/TipWindow.h"

class QLabel;

namespace kavora {

class FlatButton;
class PlainTextLabel;

class PromptWindow : public TipWindow {
    Q_OBJECT
protected:
    PromptWindow(const QImage& picture, const QString& secondaryTitle, const QString& primaryTitle);
    virtual void primaryClicked() = 0;
    virtual void secondaryClicked() = 0;

    QLabel* picture_;
    PlainTextLabel* title_;
    PlainTextLabel* text_;
    FlatButton* secondary_;
    FlatButton* primary_;
};

}  // namespace kavora
