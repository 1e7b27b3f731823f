/*
 * Sets up a plain text label for centred, word-wrapped, elided text and adds a highlight state.
 * Both setters ask for a repaint, since effectiveTextColor depends on the two values together.
 */
#include "widgets/VerticalTextFieldCell.h"

namespace kavora {

VerticalTextFieldCell::VerticalTextFieldCell(QWidget* parent) : PlainTextLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setWrapMode(QTextOption::WordWrap);
    setElideLastLine(true);
}

void VerticalTextFieldCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    update();
}

void VerticalTextFieldCell::setBackgroundStyle(int style) {
    backgroundStyle_ = style;
    update();
}

// Text 20 high in bounds 60 high starts 20 below their top. Empty text counts as height 0 and
// gives an empty rectangle at the middle; text that is too high gets the whole bounds.
QRectF VerticalTextFieldCell::titleRectForBounds(const QRectF& bounds) const {
    const double textHeight =
        text().isEmpty() ? 0 : heightForWidth(static_cast<int>(bounds.width()));
    if (textHeight >= bounds.height()) return bounds;
    return QRectF(bounds.x(), bounds.y() + (bounds.height() - textHeight) / 2, bounds.width(),
                  textHeight);
}

QColor VerticalTextFieldCell::effectiveTextColor() const {
    if (highlighted_ && backgroundStyle_ == kDark) return Qt::white;
    return PlainTextLabel::effectiveTextColor();
}

}  // namespace kavora
