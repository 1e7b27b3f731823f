/*
 * Handles mouse and keyboard presses in place of the base class and fades the button's colours
 * between an off and an on look. Mouse and key presses share one flag: the state flips on press,
 * and on release a momentary button flips back before clicked is emitted. A state or colour change
 * ends the running fades and starts new ones toward the colours of the current state. Painting
 * reads the shown colours, which the fades update, and places image and title with two static
 * functions whose formulas must match.
 */
#include "widgets/FlatButton.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace kavora {
namespace {

const char kConnectButtonIdentifier[] = "connectButton";

// Keeps the hue at zero alpha, so a fade to or from an unset colour changes only the opacity and
// does not pass through a dark tone.
QColor transparentOf(const QColor& color) {
    QColor clear = color.isValid() ? color : QColor(Qt::transparent);
    clear.setAlpha(0);
    return clear;
}

}  // namespace

FlatButton::FlatButton(QWidget* parent) : QAbstractButton(parent) {
    setup();
}

FlatButton::FlatButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setup();
    setTitle(title);
}

FlatButton::~FlatButton() = default;

void FlatButton::setup() {
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // The face is red until the first colour change, so a button left unstyled stands out.
    colors_[kBackground].target = colors_[kBackground].shown = QColor(Qt::red);
}

void FlatButton::setTitle(const QString& title) {
    setText(title);
    updateGeometry();
    update();
}

// Setting the same state again starts no new fade, but brings running ones to their end at once.
void FlatButton::setState(int state) {
    state_ = state;
    animateColorWithState(state_);
}

void FlatButton::setMomentary(bool momentary) {
    momentary_ = momentary;
    animateColorWithState(state_);
}

void FlatButton::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void FlatButton::setBorderWidth(double width) {
    borderWidth_ = width;
    update();
}

void FlatButton::setSpacing(double spacing) {
    spacing_ = spacing;
    updateGeometry();
    update();
}

void FlatButton::setImage(const QImage& image) {
    image_ = image;
    updateGeometry();
    update();
}

void FlatButton::setImagePosition(ImagePosition position) {
    imagePosition_ = position;
    updateGeometry();
    update();
}

// The layout is not told, because sizeHint() is the same with and without hugging.
void FlatButton::setImageHugsTitle(bool hugs) {
    imageHugsTitle_ = hugs;
    update();
}

// A colour of the state that is not current is only stored; it shows after the next state change.
void FlatButton::setColor(ColorRole role, bool highlight, const QColor& color) {
    (highlight ? highlight_ : normal_)[role] = color;
    animateColorWithState(state_);
}

int FlatButton::runningAnimationCount() const {
    return static_cast<int>(
        std::count_if(std::begin(colors_), std::end(colors_),
                      [](const AnimatedColor& c) { return !c.animation.isNull(); }));
}

// Any state other than kOn uses the normal colours. Ending the old fades first lets each new one
// start from a settled colour: a button turned off halfway through its on fade jumps to the full
// on colour and fades back from there.
void FlatButton::animateColorWithState(int state) {
    removeAllAnimations();
    const bool on = state == kOn;
    const double seconds = on ? onAnimateDuration_ : offAnimateDuration_;
    const QColor* colors = on ? highlight_ : normal_;
    for (int role = 0; role < kColorRoleCount; ++role)
        animateLayer(static_cast<ColorRole>(role), colors[role], seconds);
}

void FlatButton::animateLayer(ColorRole role, const QColor& color, double seconds) {
    AnimatedColor& c = colors_[role];
    if (c.target == color) return;
    c.target = color;
    // Rounded to whole milliseconds: 0.25 s gives 250, while anything below 0.0005 s gives 0 and
    // the colour is set at once.
    const int ms = static_cast<int>(std::lround(seconds * 1000));
    if (ms <= 0) {
        c.shown = color;
        update();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    // An unset end of the fade is replaced by the other end's colour at zero alpha. The target
    // itself stays invalid, and the finished handler copies it to the shown colour, so the role is
    // then left unpainted.
    animation->setStartValue(c.shown.isValid() ? c.shown : transparentOf(color));
    animation->setEndValue(color.isValid() ? color : transparentOf(c.shown));
    animation->setDuration(ms);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, role](const QVariant& value) {
        colors_[role].shown = value.value<QColor>();
        update();
    });
    connect(animation, &QVariantAnimation::finished, this, [this, role, animation] {
        colors_[role].shown = colors_[role].target;
        colors_[role].animation = nullptr;
        // Deleted later because the animation is still emitting this signal.
        animation->deleteLater();
        update();
    });
    c.animation = animation;
    animation->start();
}

void FlatButton::removeAllAnimations() {
    for (AnimatedColor& c : colors_) {
        if (QVariantAnimation* animation = c.animation) {
            c.animation = nullptr;
            // Both handlers are cut off before the stop, so neither runs for an animation about to
            // be deleted.
            disconnect(animation, nullptr, this, nullptr);
            animation->stop();
            delete animation;
        }
        c.shown = c.target;
    }
    update();
}

// With hugging, image and title form one centred group with a gap of 2 * s; without it each sits s
// from its own edge. Take a button 200 wide, an image of 20, a title of 60, s of 8 and the image
// on the left. Hugging puts the image at (200 - 20 - 60) / 2 - 8 = 52, ending at 72, and the title
// at 88, ending at 148. Without hugging they begin at 8 and 132.
QPointF FlatButton::imageOrigin(int position, bool hugging, QSizeF button, QSizeF image,
                                QSizeF title, double s) {
    const double w = button.width(), h = button.height();
    const double iw = image.width(), ih = image.height();
    const double tw = title.width(), th = title.height();
    switch (position) {
        case kImageOnly:
        case kImageOverlaps:
            return {(w - iw) / 2, (h - ih) / 2};
        case kImageLeft:
        case kImageLeading:
            return hugging ? QPointF((w - iw - tw) / 2 - s, (h - ih) / 2)
                           : QPointF(s, (h - ih) / 2);
        case kImageRight:
        case kImageTrailing:
            return hugging ? QPointF((w - iw + tw) / 2 + s, (h - ih) / 2)
                           : QPointF(w - iw - s, (h - ih) / 2);
        case kImageBelow:
            return hugging ? QPointF((w - iw) / 2, (h - ih + th) / 2 + s)
                           : QPointF((w - iw) / 2, h - ih - s);
        case kImageAbove:
            return hugging ? QPointF((w - iw) / 2, (h - ih - th) / 2 - s)
                           : QPointF((w - iw) / 2, s);
        default:
            return {0, 0};
    }
}

// The counterpart of imageOrigin(): a formula changed in one needs the matching change in the
// other, or the pair overlaps or drifts off centre.
QPointF FlatButton::titleOrigin(int position, bool hugging, QSizeF button, QSizeF image,
                                QSizeF title, double s) {
    const double w = button.width(), h = button.height();
    const double iw = image.width(), ih = image.height();
    const double tw = title.width(), th = title.height();
    switch (position) {
        case kNoImage:
        case kImageOverlaps:
            return {(w - tw) / 2, (h - th) / 2};
        case kImageLeft:
        case kImageLeading:
            return hugging ? QPointF((w + iw - tw) / 2 + s, (h - th) / 2)
                           : QPointF(w - tw - s, (h - th) / 2);
        case kImageRight:
        case kImageTrailing:
            return hugging ? QPointF((w - iw - tw) / 2 - s, (h - th) / 2)
                           : QPointF(s, (h - th) / 2);
        case kImageBelow:
            return hugging ? QPointF((w - tw) / 2, (h - ih - th) / 2 - s)
                           : QPointF((w - tw) / 2, s);
        case kImageAbove:
            return hugging ? QPointF((w - tw) / 2, (h + ih - th) / 2 + s)
                           : QPointF((w - tw) / 2, h - th - s);
        // An image-only button needs no title place; titleRect() returns before calling this.
        default:
            return {0, 0};
    }
}

QSizeF FlatButton::titleSize() const {
    return QFontMetricsF(font()).size(0, text());
}

QSizeF FlatButton::imageSize() const {
    return image_.isNull() ? QSizeF() : image_.deviceIndependentSize();
}

QRect FlatButton::imageRect() const {
    if (image_.isNull() || imagePosition_ == kNoImage) return {};
    const QSizeF image = imageSize();
    const QPointF origin =
        imageOrigin(imagePosition_, imageHugsTitle_, size(), image, titleSize(), spacing_);
    return QRect(static_cast<int>(std::round(origin.x())), static_cast<int>(std::round(origin.y())),
                 static_cast<int>(image.width()), static_cast<int>(image.height()));
}

QRect FlatButton::titleRect() const {
    if (text().isEmpty() || imagePosition_ == kImageOnly) return {};
    const QSizeF title = titleSize();
    const QPointF origin =
        titleOrigin(imagePosition_, imageHugsTitle_, size(), imageSize(), title, spacing_);
    return QRect(static_cast<int>(std::round(origin.x())), static_cast<int>(std::round(origin.y())),
                 static_cast<int>(std::ceil(title.width())),
                 static_cast<int>(std::ceil(title.height())));
}

QSize FlatButton::sizeHint() const {
    const QSizeF title = text().isEmpty() ? QSizeF() : titleSize();
    const QSizeF image = imagePosition_ == kNoImage ? QSizeF() : imageSize();
    const bool vertical = imagePosition_ == kImageAbove || imagePosition_ == kImageBelow;
    const bool beside = !vertical && imagePosition_ != kImageOnly &&
                        imagePosition_ != kImageOverlaps && !image.isEmpty() && !title.isEmpty();
    // The two spacings match the gap of the hugging layout. A title of 60 by 16 beside an image of
    // 20 by 20 with spacing 8 gives 96 + 32 = 128 wide and 20 + 16 = 36 high, above the minimum of
    // 34.
    double w = beside ? title.width() + image.width() + 2 * spacing_
                      : std::max(title.width(), image.width());
    double h = vertical ? title.height() + image.height() + 2 * spacing_
                        : std::max(title.height(), image.height());
    return QSize(static_cast<int>(std::ceil(w)) + 32, std::max(34, static_cast<int>(h) + 16));
}

void FlatButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    const QRectF bounds = rect();
    // At most half the shorter side: a radius of 20 on 100 by 30 becomes 15, which gives
    // half-round ends.
    const double radius =
        std::clamp(cornerRadius_, 0.0, std::min(bounds.width(), bounds.height()) / 2);
    QPainterPath face;
    face.addRoundedRect(bounds, radius, radius);
    p.setClipPath(face);

    const QColor background = colors_[kBackground].shown;
    if (background.isValid()) p.fillPath(face, background);

    const QRect imageArea = imageRect();
    const QColor imageColor = colors_[kImage].shown;
    if (!imageArea.isEmpty() && imageColor.isValid()) {
        // The image's shape, filled with the image colour.
        QImage tinted = image_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&tinted);
        // SourceIn keeps the alpha and replaces the colours, so a fully opaque image becomes a
        // plain block. Only the copy is painted on; image_ stays as it was.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(QPointF(), tinted.deviceIndependentSize()), imageColor);
        tint.end();
        p.drawImage(imageArea, tinted);
    }

    const QRect titleArea = titleRect();
    const QColor titleColor = colors_[kTitle].shown;
    if (!titleArea.isEmpty() && titleColor.isValid()) {
        p.setPen(titleColor);
        p.setFont(font());
        p.drawText(titleArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text());
    }

    p.setClipping(false);
    const QColor border = colors_[kBorder].shown;
    if (borderWidth_ > 0 && border.isValid()) {
        // A pen is centred on its path, so the path moves in by half the width to keep the border
        // inside the button: a width of 2 runs along 1 and covers 0 to 2.
        const double half = borderWidth_ / 2;
        QPainterPath edge;
        edge.addRoundedRect(bounds.adjusted(half, half, -half, -half), std::max(0.0, radius - half),
                            std::max(0.0, radius - half));
        p.strokePath(edge, QPen(border, borderWidth_));
    }
    if (hasFocus() && focusRing_) {
        QPen ring(palette().color(QPalette::Highlight), 2);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1),
                          std::max(0.0, radius - 1));
    }
}

void FlatButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // Disabled: the button takes no part in hit-testing, so clicks reach what lies behind.
        setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
        if (!isEnabled()) {
            // A held press is cancelled here: the state flips back and no clicked follows.
            if (mouseDown_) pointerExited();
            pointerInside_ = false;
        }
        update();
    } else if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QAbstractButton::changeEvent(event);
}

void FlatButton::toggleState() {
    setState(state_ == kOn ? kOff : kOn);
}

void FlatButton::pointerEntered() {
    pointerInside_ = true;
    if (mouseDown_) toggleState();
    if (identifier_ == QLatin1String(kConnectButtonIdentifier)) {
        // Set for both states, so the hover colour does not depend on the current one. The alpha
        // is 216.75 rounded to 217.
        const QColor red(220, 75, 70, qRound(0.85 * 255));
        setBorderNormalColor(red);
        setBorderHighlightColor(red);
    }
}

// Leaving cancels a held press. The flag is cleared with it, so coming back with the mouse button
// still down does not resume the press, and the release emits nothing.
void FlatButton::pointerExited() {
    pointerInside_ = false;
    if (mouseDown_) {
        mouseDown_ = false;
        toggleState();
    }
    if (identifier_ == QLatin1String(kConnectButtonIdentifier)) {
        const QColor grey(159, 159, 159, qRound(0.85 * 255));
        setBorderNormalColor(grey);
        setBorderHighlightColor(grey);
    }
}

void FlatButton::pressStarted() {
    if (!pointerInside_ || !isEnabled()) return;
    mouseDown_ = true;
    toggleState();
}

// A momentary button that was off goes on at the press and off here, and clicked carries false; a
// lasting one stays on and sends true. The flag is cleared before the signal, so a slot that
// disables the button or takes its focus does not cancel the finished press.
void FlatButton::pressEnded() {
    if (!mouseDown_) return;
    mouseDown_ = false;
    if (momentary_) toggleState();
    emit clicked(state_ == kOn);
}

void FlatButton::enterEvent(QEnterEvent*) {
    if (!pointerInside_) pointerEntered();
}

void FlatButton::leaveEvent(QEvent*) {
    // A move event may have handled the exit already; then both flags are false and nothing runs
    // twice.
    if (pointerInside_ || mouseDown_) pointerExited();
}

void FlatButton::mouseMoveEvent(QMouseEvent* event) {
    // While a button is held the pointer is grabbed and no leave event comes: moves tell.
    const bool inside = rect().contains(event->position().toPoint());
    if (inside && !pointerInside_) pointerEntered();
    if (!inside && pointerInside_) pointerExited();
    event->accept();
}

void FlatButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressStarted();
    event->accept();
}

void FlatButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A release outside with no move before it becomes an exit first; pressEnded() then finds no
    // press and emits nothing.
    if (pointerInside_ && !rect().contains(event->position().toPoint())) pointerExited();
    pressEnded();
    event->accept();
}

// Space works wherever the pointer is, so pressStarted() with its inside check is not used. Other
// keys go to QWidget, because QAbstractButton would run its own press handling beside this one.
void FlatButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        if (isEnabled() && !mouseDown_) {
            mouseDown_ = true;
            toggleState();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FlatButton::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        pressEnded();
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void FlatButton::focusInEvent(QFocusEvent* event) {
    // Focus that returns with window activation has another reason, so the ring is not drawn then.
    focusRing_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QWidget::focusInEvent(event);
}

void FlatButton::focusOutEvent(QFocusEvent* event) {
    if (mouseDown_) {  // a key press that loses the focus is cancelled like a pointer leaving
        mouseDown_ = false;
        toggleState();
    }
    QWidget::focusOutEvent(event);
}

// The corners outside the rounded face count too, as they do in the mouse handlers.
bool FlatButton::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

}  // namespace kavora
