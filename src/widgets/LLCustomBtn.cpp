/*
 * Draws a text button in one of two looks and reports clicks on it. The setters store their values
 * and ask for a repaint when something changed; currentLook merges the values according to
 * mouseDown_, and painting, titleRect and sizeHint take theirs from it. A left press sets
 * mouseDown_; the release clears it and emits clicked if it lies inside. Measuring and painting
 * share layOut, so the title is wrapped alike in both.
 */
#include "widgets/LLCustomBtn.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace kavora {
namespace {

// The title of a button that was given none.
const char16_t kUntitled[] = u"按钮";

QFont builtInFont() {
    QFont font;
    font.setPixelSize(17);
    return font;
}

// One laid-out line, kept so that paintEvent can place underlines and strikes; ascent leads from
// the top of the box down to the baseline.
struct Line {
    QPointF origin;  // top-left of the line's box in the title's coordinates
    double width;
    double ascent;
};

// Lays the title out word-wrapped within width; returns the lines and the measured size.
QSizeF layOut(QTextLayout& layout, double width, std::vector<Line>* lines) {
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0, widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        widest = std::max(widest, line.naturalTextWidth());
        if (lines) lines->push_back({QPointF(0, y), line.naturalTextWidth(), line.ascent()});
        y += line.height();
    }
    layout.endLayout();
    return {widest, y};
}

}  // namespace

LLCustomBtn::LLCustomBtn(QWidget* parent) : QWidget(parent) {}

template <typename T>
void LLCustomBtn::store(T& member, const T& value) {
    if (member == value) return;
    member = value;
    update();
}

// Compares cache keys instead of pixels, which stays cheap for large images. An equal image loaded
// separately has another key and merely costs a repaint.
template <>
void LLCustomBtn::store(QImage& member, const QImage& value) {
    if (member.cacheKey() == value.cacheKey()) return;  // the same image object
    member = value;
    update();
}

void LLCustomBtn::setRadius(double radius) {
    store(radius_, radius);
}
void LLCustomBtn::setRectCorners(std::int64_t corners) {
    store(rectCorners_, corners);
}
void LLCustomBtn::setDefaultTitle(const QString& title) {
    store(defaultTitle_, title);
    // sizeHint depends on the title, so layouts must be told to ask for it again; store only
    // repaints.
    updateGeometry();
}
void LLCustomBtn::setSelectedTitle(const QString& title) {
    store(selectedTitle_, title);
}
void LLCustomBtn::setTextAlignment(int alignment) {
    store(textAlignment_, alignment);
}
void LLCustomBtn::setTextUnderLineStyle(int style) {
    store(textUnderLineStyle_, style);
}
void LLCustomBtn::setDefaultTitleColor(const QColor& color) {
    store(defaultTitleColor_, color);
}
void LLCustomBtn::setSelectedTitleColor(const QColor& color) {
    store(selectedTitleColor_, color);
}
void LLCustomBtn::setDefaultFont(const QFont& font) {
    store(defaultFont_, std::optional<QFont>(font));
    updateGeometry();
}
void LLCustomBtn::setSelectedFont(const QFont& font) {
    store(selectedFont_, std::optional<QFont>(font));
}
void LLCustomBtn::setDefaultBackgroundImage(const QImage& image) {
    store(defaultBackgroundImage_, image);
}
void LLCustomBtn::setSelectedBackgroundImage(const QImage& image) {
    store(selectedBackgroundImage_, image);
}
void LLCustomBtn::setDefaultBackgroundColor(const QColor& color) {
    store(defaultBackgroundColor_, color);
}
void LLCustomBtn::setSelectedBackgroundColor(const QColor& color) {
    store(selectedBackgroundColor_, color);
}

LLCustomBtn::Look LLCustomBtn::currentLook() const {
    Look look;
    look.title = defaultTitle_;
    std::optional<QFont> font = defaultFont_;
    look.titleColor = defaultTitleColor_;
    look.backgroundColor = defaultBackgroundColor_;
    look.backgroundImage = defaultBackgroundImage_;
    if (mouseDown_) {
        if (!selectedTitle_.isNull()) look.title = selectedTitle_;
        if (selectedFont_) font = selectedFont_;
        if (selectedTitleColor_.isValid()) look.titleColor = selectedTitleColor_;
        if (selectedBackgroundColor_.isValid()) look.backgroundColor = selectedBackgroundColor_;
        if (!selectedBackgroundImage_.isNull()) look.backgroundImage = selectedBackgroundImage_;
    }
    // The built-in values come last, so a selected title is used while pressed even if no default
    // title was set.
    if (look.title.isNull()) look.title = QString::fromUtf16(kUntitled);
    look.font = font ? *font : builtInFont();
    if (!look.titleColor.isValid()) look.titleColor = Qt::black;
    return look;
}

// The title is placed as one block, so wrapped lines share a left edge. In a button 100 wide, a
// title 60 wide starts at 0 for left, 20 for centred and 40 for any other alignment. A title
// taller than the button gets a negative y and overflows equally above and below.
QRectF LLCustomBtn::titleRect() const {
    const Look look = currentLook();
    QTextLayout layout(look.title, look.font);
    const QSizeF size = layOut(layout, width(), nullptr);
    double x = width() - size.width();
    if (textAlignment_ == kLeft) x = 0;
    if (textAlignment_ == kCentered) x = (width() - size.width()) / 2;
    return QRectF(QPointF(x, (height() - size.height()) / 2), size);
}

QPainterPath LLCustomBtn::backgroundPath(const QRectF& bounds, double radius,
                                         std::int64_t corners) {
    QPainterPath path;
    // Limited to half the shorter side, so that two arcs on one side can at most meet: a 100 by 40
    // box caps the radius at 20. A negative radius becomes 0 and gives a plain rectangle.
    const double r = std::clamp(radius, 0.0, std::min(bounds.width(), bounds.height()) / 2);
    if (corners == 0 || r == 0) {
        path.addRect(bounds);
        return path;
    }
    if (corners == -1) {
        path.addRoundedRect(bounds, r, r);
        return path;
    }
    // A corner missing from the mask gets 0 and stays square: mask 5 (1 + 4) rounds the two left
    // corners only.
    const double tl = (corners & kTopLeft) ? r : 0, tr = (corners & kTopRight) ? r : 0;
    const double bl = (corners & kBottomLeft) ? r : 0, br = (corners & kBottomRight) ? r : 0;
    const double x = bounds.x(), y = bounds.y(), w = bounds.width(), h = bounds.height();
    // The outline runs clockwise from the top edge. Qt counts arc angles counter-clockwise from
    // three o'clock, hence the sweeps of -90. For a 100 by 40 box at the origin with radius 10,
    // the top line ends at (90, 0) and the arc leads to (100, 10). At a square corner the lines
    // meet and no arc is added.
    path.moveTo(x + tl, y);
    path.lineTo(x + w - tr, y);
    if (tr > 0) path.arcTo(QRectF(x + w - 2 * tr, y, 2 * tr, 2 * tr), 90, -90);
    path.lineTo(x + w, y + h - br);
    if (br > 0) path.arcTo(QRectF(x + w - 2 * br, y + h - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(x + bl, y + h);
    if (bl > 0) path.arcTo(QRectF(x, y + h - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(x, y + tl);
    if (tl > 0) path.arcTo(QRectF(x, y, 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

QSize LLCustomBtn::sizeHint() const {
    const Look look = currentLook();
    QTextLayout layout(look.title, look.font);
    // The large width keeps an ordinary title on one line. Sizes are rounded up before the margin
    // is added, so 60.2 by 20 gives 65 by 24.
    const QSizeF size = layOut(layout, 10000, nullptr);
    return QSize(static_cast<int>(std::ceil(size.width())) + 4,
                 static_cast<int>(std::ceil(size.height())) + 4);
}

void LLCustomBtn::paintEvent(QPaintEvent*) {
    const Look look = currentLook();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath background = backgroundPath(rect(), radius_, rectCorners_);
    // An image replaces the colour and is not laid over it, so the colour does not show through
    // transparent pixels.
    if (!look.backgroundImage.isNull())
        p.fillPath(background, QBrush(look.backgroundImage));
    else if (look.backgroundColor.isValid())
        p.fillPath(background, look.backgroundColor);

    QTextLayout layout(look.title, look.font);
    std::vector<Line> lines;
    // Uses the same width as titleRect, so the lines drawn match the area computed there.
    layOut(layout, width(), &lines);
    const QRectF area = titleRect();
    p.setPen(look.titleColor);
    layout.draw(&p, area.topLeft());

    if (textUnderLineStyle_ < kUnderline || textUnderLineStyle_ > kDoubleStrikethrough) return;
    const QFontMetricsF metrics(look.font);
    const double thickness = std::max(1.0, metrics.lineWidth());
    // This and the range check above rely on the order of LineStyle: both strikethrough styles
    // come after the underlines.
    const bool strike = textUnderLineStyle_ >= kStrikethrough;
    const bool twice =
        textUnderLineStyle_ == kDoubleUnderline || textUnderLineStyle_ == kDoubleStrikethrough;
    for (const Line& line : lines) {
        const double baseline = area.top() + line.origin.y() + line.ascent;
        // Both metrics are distances from the baseline, strikeOutPos upwards and underlinePos
        // downwards; y grows downwards, so the first is negated.
        const double offset = strike ? -metrics.strikeOutPos() : metrics.underlinePos();
        const double x0 = area.left() + line.origin.x(), x1 = x0 + line.width;
        for (int i = 0; i < (twice ? 2 : 1); ++i) {
            // A second line lies two thicknesses further from the baseline, leaving a gap of one.
            // With baseline 50 and thickness 1, an underline offset of 2 gives lines at 52 and 54,
            // and a strike-out position of 5 gives 45 and 43.
            const double y = baseline + offset + i * (2 * thickness) * (strike ? -1 : 1);
            p.fillRect(QRectF(x0, y, x1 - x0, thickness), look.titleColor);
        }
    }
}

void LLCustomBtn::enterEvent(QEnterEvent*) {
    // The flag is read only on entering and leaving, so changing it while the pointer is inside
    // has no effect on the cursor until then.
    if (isHandCursor_) setCursor(Qt::PointingHandCursor);
}

void LLCustomBtn::leaveEvent(QEvent*) {
    if (isHandCursor_) setCursor(Qt::ArrowCursor);
}

void LLCustomBtn::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // Stays set until the left button is released, so the pressed look remains even when the
        // pointer is dragged outside.
        mouseDown_ = true;
        update();
    }
    // Other buttons are accepted too, so their presses do not go on to the parent.
    event->accept();
}

void LLCustomBtn::mouseReleaseEvent(QMouseEvent* event) {
    if (!mouseDown_ || event->button() != Qt::LeftButton) return;
    mouseDown_ = false;
    update();
    // Emitted after the state is reset, so a connected slot sees mouseDown() as false.
    if (rect().contains(event->position().toPoint())) emit clicked();
}

}  // namespace kavora
