#pragma once
// The application's flat push button: a rounded, bordered face whose colours follow its state
// (the highlight colours while on, the normal ones otherwise), with a title and an image whose
// shape is filled with the image colour. Colour changes are animated.
//
// Press and hover: a press starts only while the pointer is inside this button; leaving the
// button during a press cancels it; the action (clicked) is sent on release. A non-momentary
// button toggles between off and on with each click; a momentary one is on only while pressed.
// A disabled button takes no part in hit-testing: clicks reach the widgets behind it.
#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSizeF>

class QVariantAnimation;

namespace kavora {

class FlatButton : public QAbstractButton {
    Q_OBJECT
public:
    // Where the image goes relative to the title.
    enum ImagePosition {
        kNoImage = 0,
        kImageOnly = 1,
        kImageLeft = 2,
        kImageRight = 3,
        kImageBelow = 4,
        kImageAbove = 5,
        kImageOverlaps = 6,
        kImageLeading = 7,
        kImageTrailing = 8,
    };
    enum State { kOff = 0, kOn = 1 };
    enum ColorRole { kBorder = 0, kBackground, kImage, kTitle, kColorRoleCount };

    explicit FlatButton(QWidget* parent = nullptr);
    explicit FlatButton(const QString& title, QWidget* parent = nullptr);
    ~FlatButton() override;

    // Tells the code that shows a window what this button means there.
    QString identifier() const { return identifier_; }
    void setIdentifier(const QString& identifier) { identifier_ = identifier; }

    QString title() const { return text(); }
    void setTitle(const QString& title);
    int state() const { return state_; }
    void setState(int state);
    bool momentary() const { return momentary_; }
    void setMomentary(bool momentary);
    bool isPressInProgress() const { return mouseDown_; }
    bool isPointerInside() const { return pointerInside_; }

    double onAnimateDuration() const { return onAnimateDuration_; }  // seconds
    void setOnAnimateDuration(double seconds) { onAnimateDuration_ = seconds; }
    double offAnimateDuration() const { return offAnimateDuration_; }
    void setOffAnimateDuration(double seconds) { offAnimateDuration_ = seconds; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);

    void setBorderNormalColor(const QColor& color) { setColor(kBorder, false, color); }
    void setBorderHighlightColor(const QColor& color) { setColor(kBorder, true, color); }
    void setBackgroundNormalColor(const QColor& color) { setColor(kBackground, false, color); }
    void setBackgroundHighlightColor(const QColor& color) { setColor(kBackground, true, color); }
    void setImageNormalColor(const QColor& color) { setColor(kImage, false, color); }
    void setImageHighlightColor(const QColor& color) { setColor(kImage, true, color); }
    void setTitleNormalColor(const QColor& color) { setColor(kTitle, false, color); }
    void setTitleHighlightColor(const QColor& color) { setColor(kTitle, true, color); }
    QColor normalColor(ColorRole role) const { return normal_[role]; }
    QColor highlightColor(ColorRole role) const { return highlight_[role]; }

    // The image's alpha is its shape; its size is in device-independent pixels.
    QImage image() const { return image_; }
    void setImage(const QImage& image);
    ImagePosition imagePosition() const { return imagePosition_; }
    void setImagePosition(ImagePosition position);
    bool imageHugsTitle() const { return imageHugsTitle_; }
    void setImageHugsTitle(bool hugs);

    // The colour now on screen and the one it is heading for.
    QColor displayedColor(ColorRole role) const { return colors_[role].shown; }
    QColor targetColor(ColorRole role) const { return colors_[role].target; }
    int runningAnimationCount() const;

    // Where the image and the title go, from the button's top-left corner (empty: not drawn).
    QRect imageRect() const;
    QRect titleRect() const;
    // The placement rules: origins for a button of size button with an image and a title of
    // those sizes, spacing s apart.
    static QPointF imageOrigin(int position, bool hugging, QSizeF button, QSizeF image,
                               QSizeF title, double s);
    static QPointF titleOrigin(int position, bool hugging, QSizeF button, QSizeF image,
                               QSizeF title, double s);

    QSize sizeHint() const override;

    // Re-colours the face for a state, animating each colour that changes.
    void animateColorWithState(int state);
    void removeAllAnimations();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    struct AnimatedColor {
        QColor target;
        QColor shown;
        QPointer<QVariantAnimation> animation;
    };

    void setup();
    void setColor(ColorRole role, bool highlight, const QColor& color);
    void animateLayer(ColorRole role, const QColor& color, double seconds);
    void toggleState();
    void pointerEntered();
    void pointerExited();
    void pressStarted();
    void pressEnded();
    QSizeF titleSize() const;
    QSizeF imageSize() const;

    QString identifier_;
    int state_ = kOff;
    bool momentary_ = false;
    bool mouseDown_ = false;
    bool pointerInside_ = false;
    bool focusRing_ = false;  // focus reached by the keyboard
    double onAnimateDuration_ = 0;
    double offAnimateDuration_ = 0;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    double spacing_ = 0;
    QColor normal_[kColorRoleCount];
    QColor highlight_[kColorRoleCount];
    AnimatedColor colors_[kColorRoleCount];
    QImage image_;
    ImagePosition imagePosition_ = kNoImage;
    bool imageHugsTitle_ = false;
};

}  // namespace kavora
