#pragma once
// A frameless text field whose text sits centred in its height, over a background colour of its
// own, with a text cursor in a colour of its own. Editing is the line edit's.
#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QRectF>
#include <QTimer>

namespace kavora {

class CustomTextFieldCell : public QLineEdit {
    Q_OBJECT
public:
    explicit CustomTextFieldCell(QWidget* parent = nullptr);

    // Invalid (the default): the field's own text cursor.
    QColor insertionPointColor() const { return insertionPointColor_; }
    void setInsertionPointColor(const QColor& color);
    // Invalid (the default): the palette's base colour.
    QColor viewBackgroundColor() const { return viewBackgroundColor_; }
    void setViewBackgroundColor(const QColor& color);

    // The frame inset top and bottom so that a line of the font sits in its middle:
    // dy = floor(height / 2 - (ascent - descent)).
    static QRectF adjustedFrameToVerticallyCenterText(const QRectF& frame, const QFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void applyMargins();
    void restartBlink();

    QColor insertionPointColor_;
    QColor viewBackgroundColor_;
    QTimer blink_;
    bool caretOn_ = true;
};

}  // namespace kavora
