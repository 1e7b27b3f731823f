/*
 * Lays out and paints plain text itself, so that measuring and drawing agree. heightForWidth and
 * paintEvent both pass the text through shaped() and layOut() with the same font and wrap mode, so
 * the height reported for a width fits the lines painted at that width. After
 * setFixedWidthFittingHeight the label also renews its fixed height when the text or the font
 * changes.
 */
#include "widgets/PlainTextLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <vector>

namespace kavora {
namespace {

// The lines refer to the QTextLayout that made them, so that layout must outlive this struct.
struct Laid {
    std::vector<QTextLine> lines;
    double height = 0;
};

Laid layOut(QTextLayout& layout, double width, QTextOption::WrapMode mode, Qt::Alignment align) {
    QTextOption option;
    option.setWrapMode(mode);
    option.setAlignment(align & Qt::AlignHorizontal_Mask);
    layout.setTextOption(option);
    Laid laid;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, laid.height));
        laid.height += line.height();
        laid.lines.push_back(line);
    }
    layout.endLayout();
    return laid;
}

// Line breaks in the text start new lines.
QString shaped(const QString& text) {
    // QTextLayout breaks at a line separator, not at a newline. One character replaces one, so
    // positions in the result also hold in text_; paintEvent relies on that.
    QString out = text;
    out.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return out;
}

}  // namespace

PlainTextLabel::PlainTextLabel(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

PlainTextLabel::PlainTextLabel(const QString& text, QWidget* parent) : PlainTextLabel(parent) {
    setText(text);
}

void PlainTextLabel::setFixedWidthFittingHeight(int width, int minimumHeight) {
    fitWidth_ = width;
    fitMinimumHeight_ = minimumHeight;
    setFixedWidth(width);
    setFixedHeight(std::max(minimumHeight, heightForWidth(width)));
}

void PlainTextLabel::setText(const QString& text) {
    // Setting the same text emits nothing, so a textChanged handler may set it again without
    // looping.
    if (text == text_) return;
    text_ = text;
    if (fitWidth_ >= 0) setFixedHeight(std::max(fitMinimumHeight_, heightForWidth(fitWidth_)));
    updateGeometry();
    update();
    emit textChanged(text_);
}

void PlainTextLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void PlainTextLabel::setWrapMode(QTextOption::WrapMode mode) {
    wrapMode_ = mode;
    updateGeometry();
    update();
}

void PlainTextLabel::setTextColor(const QColor& color) {
    color_ = color;
    update();
}

void PlainTextLabel::setElideLastLine(bool elide) {
    elide_ = elide;
    update();
}

int PlainTextLabel::heightForWidth(int width) const {
    QTextLayout layout(shaped(text_), font());
    // Rounded up so that a fraction of a pixel doesn't cut the last line.
    return static_cast<int>(std::ceil(layOut(layout, width, wrapMode_, alignment_).height));
}

QSize PlainTextLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    // A text 120.3 wide asks for 122; one 500 wide is capped at 360 and wraps.
    const int width =
        std::min(360, static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 1);
    return QSize(width, heightForWidth(width));
}

QSize PlainTextLabel::minimumSizeHint() const {
    return QSize(0, QFontMetrics(font()).height());
}

void PlainTextLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        if (fitWidth_ >= 0) setFixedWidthFittingHeight(fitWidth_, fitMinimumHeight_);
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

QColor PlainTextLabel::effectiveTextColor() const {
    return color_.isValid() ? color_ : palette().color(QPalette::WindowText);
}

void PlainTextLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(effectiveTextColor());
    QTextLayout layout(shaped(text_), font());
    Laid laid = layOut(layout, width(), wrapMode_, alignment_);

    // Lines beyond the height are dropped; the last one shown ends in an ellipsis.
    size_t shown = laid.lines.size();
    double used = laid.height;
    // Only whole lines are counted. With a height of 40 and four lines of 18, two are shown and
    // used is 36.
    if (elide_ && laid.height > height()) {
        shown = 0;
        used = 0;
        while (shown < laid.lines.size() && used + laid.lines[shown].height() <= height())
            used += laid.lines[shown++].height();
        // A label lower than one line still paints its first line rather than nothing.
        if (shown == 0 && !laid.lines.empty()) {
            shown = 1;
            used = laid.lines[0].height();
        }
    }
    double top = 0;
    if (alignment_ & Qt::AlignVCenter) top = (height() - used) / 2;
    if (alignment_ & Qt::AlignBottom) top = height() - used;
    // Text taller than the label would get a negative top; starting at 0 keeps its first line
    // visible.
    top = std::max(0.0, top);
    for (size_t i = 0; i < shown; ++i) {
        const QTextLine& line = laid.lines[i];
        if (elide_ && i + 1 == shown && shown < laid.lines.size()) {
            // Takes everything from this line's start to the end of the text and folds line breaks
            // into spaces, so that elidedText gets a single line to cut to the label's width.
            const QString rest = text_.mid(line.textStart()).simplified();
            const QString cut = QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width());
            const double x = (alignment_ & Qt::AlignHCenter)
                                 ? (width() - QFontMetricsF(font()).horizontalAdvance(cut)) / 2
                                 : 0;
            p.drawText(QPointF(x, top + line.y() + line.ascent()), cut);
        } else {
            line.draw(&p, QPointF(0, top));
        }
    }
}

}  // namespace kavora
