/*
 * Extends a line edit with an optional background fill and a blinking caret of its own. A valid
 * caret colour swaps in a shared style that reports a cursor width of zero, and painting then adds
 * the caret at the line edit's cursor position. Resizes and font changes recompute the margins;
 * focus, typing and cursor moves restart the blink timer, whose flag the painting reads.
 */
#include "widgets/CustomTextFieldCell.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleHints>
#include <cmath>

namespace kavora {
namespace {

// The application's style without the line edit's own text cursor: the field draws its own.
class CursorlessStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_TextCursorWidth) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// One instance serves all fields. The QPointer turns null when the application deletes the style,
// so a later call makes a new one instead of returning a dangling pointer.
QStyle* cursorlessStyle() {
    static QPointer<CursorlessStyle> style;
    if (!style) {
        style = new CursorlessStyle;
        style->setParent(qApp);  // lives as long as the widgets that use it
    }
    return style;
}

}  // namespace

CustomTextFieldCell::CustomTextFieldCell(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    connect(&blink_, &QTimer::timeout, this, [this] {
        caretOn_ = !caretOn_;
        update();
    });
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] { restartBlink(); });
    connect(this, &QLineEdit::textChanged, this, [this] { restartBlink(); });
}

QRectF CustomTextFieldCell::adjustedFrameToVerticallyCenterText(const QRectF& frame,
                                                                const QFont& font) {
    // For a height of 40, an ascent of 15 and a descent of 4, dy is floor(20 - 11) = 9. A height
    // of 16 gives -3 and a taller frame, which applyMargins() turns into a margin of 0.
    const QFontMetricsF metrics(font);
    // Font descenders are negative where this rule comes from; Qt gives them positive.
    const double dy =
        std::trunc(std::floor(frame.height() / 2 - (metrics.ascent() - metrics.descent())));
    return frame.adjusted(0, dy, 0, -dy);
}

void CustomTextFieldCell::setInsertionPointColor(const QColor& color) {
    insertionPointColor_ = color;
    // A null style returns the field to the application's style and so to the built-in cursor.
    setStyle(color.isValid() ? cursorlessStyle() : nullptr);
    update();
}

void CustomTextFieldCell::setViewBackgroundColor(const QColor& color) {
    viewBackgroundColor_ = color;
    update();
}

void CustomTextFieldCell::applyMargins() {
    const QRectF adjusted = adjustedFrameToVerticallyCenterText(rect(), font());
    const int dy = std::max(0, static_cast<int>(adjusted.top()));
    setTextMargins(0, dy, 0, dy);
}

void CustomTextFieldCell::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    applyMargins();
}

void CustomTextFieldCell::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) applyMargins();
}

void CustomTextFieldCell::restartBlink() {
    caretOn_ = true;
    // The flash time is a full on-and-off cycle, so 1000 ms toggles every 500. At zero or below
    // the caret stays lit.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        blink_.start(flash / 2);
    else
        blink_.stop();
    update();
}

void CustomTextFieldCell::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    restartBlink();
}

void CustomTextFieldCell::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    blink_.stop();
}

void CustomTextFieldCell::paintEvent(QPaintEvent* event) {
    // The block ends this painter before the line edit opens its own on the same widget.
    if (viewBackgroundColor_.isValid()) {
        QPainter back(this);
        back.fillRect(rect(), viewBackgroundColor_);
    }
    QLineEdit::paintEvent(event);
    if (!insertionPointColor_.isValid() || !hasFocus() || !caretOn_ || hasSelectedText() ||
        isReadOnly())
        return;
    // The rectangle includes the cursor but can be wider, so only its centre column is filled.
    const QRect caret = cursorRect();
    QPainter p(this);
    p.fillRect(QRect(caret.center().x(), caret.top(), 1, caret.height()), insertionPointColor_);
}

}  // namespace kavora
