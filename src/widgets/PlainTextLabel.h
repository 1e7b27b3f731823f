#pragma once
// A label that shows its text as plain text, never as markup (messages carry receiver names and
// other text from outside), wrapped to its width: at word boundaries where a word fits, anywhere
// inside a word or address that is longer than the line.
#include <QColor>
#include <QString>
#include <QTextOption>
#include <QWidget>

namespace kavora {

class PlainTextLabel : public QWidget {
    Q_OBJECT
public:
    explicit PlainTextLabel(QWidget* parent = nullptr);
    explicit PlainTextLabel(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The name of the settable-text accessor that the tip windows' callers use.
    QString stringValue() const { return text_; }
    void setStringValue(const QString& text) { setText(text); }

    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);
    QTextOption::WrapMode wrapMode() const { return wrapMode_; }
    void setWrapMode(QTextOption::WrapMode mode);
    QColor textColor() const { return color_; }
    void setTextColor(const QColor& color);
    // Lines that do not fit the height are cut, the last shown one ending in an ellipsis.
    void setElideLastLine(bool elide);
    // A fixed width, and a height that follows the text (never below minimumHeight).
    void setFixedWidthFittingHeight(int width, int minimumHeight = 0);

    // The height the text needs at a width.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textChanged(const QString& text);

protected:
    // The colour the text is drawn in now.
    virtual QColor effectiveTextColor() const;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString text_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    QTextOption::WrapMode wrapMode_ = QTextOption::WrapAtWordBoundaryOrAnywhere;
    QColor color_;
    bool elide_ = false;
    int fitWidth_ = -1;  // set: the height follows the text
    int fitMinimumHeight_ = 0;
};

}  // namespace kavora
