/*
 * Sets fonts, colours and geometry on widgets that the caller owns, using the shared constants
 * from the header, and keeps no state of its own. Both button faces start from one common setup
 * and then set their own colours and border width, so a button can be switched from one face to
 * the other. Removing the animations as the last step makes the new colours appear without a fade.
 */
#include "widgets/WidgetStyle.h"

#include <QApplication>

#include "widgets/FlatButton.h"
#include "widgets/PlainTextLabel.h"

namespace kavora::style {

QFont font(int pixelSize, bool bold) {
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

namespace {

void styleCommon(FlatButton* button) {
    button->setMomentary(true);
    button->setCornerRadius(6);
    button->setOnAnimateDuration(0.08);
    button->setOffAnimateDuration(0.16);
    button->setFont(font(14, true));
    button->setCursor(Qt::PointingHandCursor);
}

}  // namespace

void stylePrimaryButton(FlatButton* button) {
    styleCommon(button);
    button->setBorderWidth(0);
    button->setBackgroundNormalColor(kAccent);
    button->setBackgroundHighlightColor(kAccentPressed);
    button->setTitleNormalColor(Qt::white);
    button->setTitleHighlightColor(Qt::white);
    button->setImageNormalColor(Qt::white);
    button->setImageHighlightColor(Qt::white);
    button->removeAllAnimations();  // a new face shows at once
}

void styleSecondaryButton(FlatButton* button) {
    styleCommon(button);
    button->setBorderWidth(1);
    button->setBorderNormalColor(kBorder);
    button->setBorderHighlightColor(kBorderPressed);
    button->setBackgroundNormalColor(Qt::white);
    button->setBackgroundHighlightColor(kPressedFill);
    button->setTitleNormalColor(kTitleText);
    button->setTitleHighlightColor(kTitleText);
    button->setImageNormalColor(kBodyText);
    button->setImageHighlightColor(kBodyText);
    button->removeAllAnimations();
}

QString fieldStyleSheet() {
    // Arguments fill the markers by number, and %4, the accent colour, serves both the selection
    // and the focus border. QColor::name() gives the #rrggbb form, so kAccent becomes #2f7cf6.
    return QStringLiteral(
               "QLineEdit { border: 1px solid %1; border-radius: 6px; padding: 0 10px;"
               " background: %2; color: %3; selection-background-color: %4; }"
               "QLineEdit:focus { border: 1px solid %4; background: white; }")
        .arg(kBorder.name(), kFieldFill.name(), kTitleText.name(), kAccent.name());
}

void styleInputEmptyTip(PlainTextLabel* hint, int width) {
    hint->setFont(font(12));
    hint->setTextColor(kErrorText);
    hint->setFixedWidthFittingHeight(width, 18);
    // The label's present policy is copied and changed in one point, so its other size settings
    // survive.
    QSizePolicy keepPlace = hint->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    hint->setSizePolicy(keepPlace);
    hint->hide();
}

}  // namespace kavora::style
