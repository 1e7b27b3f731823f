#pragma once
// A label whose text sits centred in its height, word-wrapped, the last line that fits cut with
// an ellipsis. Highlighted over a dark background its text turns white.
#include "widgets/PlainTextLabel.h"

namespace kavora {

class VerticalTextFieldCell : public PlainTextLabel {
    Q_OBJECT
public:
    enum BackgroundStyle { kNormal = 0, kDark = 1 };

    explicit VerticalTextFieldCell(QWidget* parent = nullptr);

    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    int backgroundStyle() const { return backgroundStyle_; }
    void setBackgroundStyle(int style);

    // Where the text goes within bounds: its own height, centred, when it is lower than bounds.
    QRectF titleRectForBounds(const QRectF& bounds) const;

protected:
    QColor effectiveTextColor() const override;

private:
    bool highlighted_ = false;
    int backgroundStyle_ = kNormal;
};

}  // namespace kavora
