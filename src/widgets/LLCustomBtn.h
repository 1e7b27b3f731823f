#pragma once
// A drawn button: a background (colour or tiled image) with chosen rounded corners and a
// word-wrapped title that may be underlined or struck through; one look while pressed and one
// otherwise. It serves as a text link. A click is completed when the release lies inside.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>

namespace kavora {

class LLCustomBtn : public QWidget {
    Q_OBJECT
public:
    // Corner mask bits; -1 (all bits) rounds all four.
    enum Corner : std::int64_t { kTopLeft = 1, kTopRight = 2, kBottomLeft = 4, kBottomRight = 8 };
    enum Alignment { kLeft = 0, kCentered = 1 };  // any other value: right
    enum LineStyle {
        kNone = 0,
        kUnderline,
        kDoubleUnderline,
        kStrikethrough,
        kDoubleStrikethrough
    };

    explicit LLCustomBtn(QWidget* parent = nullptr);

    // Tells the code that shows a window what this button means there.
    QString identifier() const { return identifier_; }
    void setIdentifier(const QString& identifier) { identifier_ = identifier; }

    bool isHandCursor() const { return isHandCursor_; }
    void setIsHandCursor(bool hand) { isHandCursor_ = hand; }
    bool mouseDown() const { return mouseDown_; }

    void setRadius(double radius);
    void setRectCorners(std::int64_t corners);
    void setDefaultTitle(const QString& title);
    void setSelectedTitle(const QString& title);
    void setTextAlignment(int alignment);
    void setTextUnderLineStyle(int style);
    void setDefaultTitleColor(const QColor& color);
    void setSelectedTitleColor(const QColor& color);
    void setDefaultFont(const QFont& font);
    void setSelectedFont(const QFont& font);
    void setDefaultBackgroundImage(const QImage& image);
    void setSelectedBackgroundImage(const QImage& image);
    void setDefaultBackgroundColor(const QColor& color);
    void setSelectedBackgroundColor(const QColor& color);

    // What the button draws now: the pressed look's values, each falling back to the normal
    // look's, and the built-in title, font and colour for what is still unset.
    struct Look {
        QString title;
        QFont font;
        QColor titleColor;
        QColor backgroundColor;  // invalid: none
        QImage backgroundImage;  // null: none
    };
    Look currentLook() const;
    // Where the title goes in the current look.
    QRectF titleRect() const;
    // The background's outline for a corner mask.
    static QPainterPath backgroundPath(const QRectF& bounds, double radius, std::int64_t corners);

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    template <typename T>
    void store(T& member, const T& value);

    QString identifier_;
    bool isHandCursor_ = false;
    bool mouseDown_ = false;
    double radius_ = 0;
    std::int64_t rectCorners_ = 0;
    QString defaultTitle_, selectedTitle_;
    int textAlignment_ = kLeft;
    int textUnderLineStyle_ = kNone;
    QColor defaultTitleColor_, selectedTitleColor_;
    std::optional<QFont> defaultFont_, selectedFont_;
    QImage defaultBackgroundImage_, selectedBackgroundImage_;
    QColor defaultBackgroundColor_, selectedBackgroundColor_;
};

}  // namespace kavora
