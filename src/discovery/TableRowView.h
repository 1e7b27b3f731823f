#pragma once
// The look of one row of the device tables: the standard background with a light separator
// band along the bottom edge, and for the first row also along the top edge.
#include <QColor>
#include <QRectF>

class QPainter;

namespace kavora {

class TableRowView {
public:
    TableRowView() = default;  // row index 0
    explicit TableRowView(int rowIndex) : rowIndex_(rowIndex) {}

    int rowIndex() const { return rowIndex_; }
    // rect: the row's own frame, in the painter's coordinates (origin top left).
    void drawRect(QPainter& painter, const QRectF& rect) const;
    void drawSeparatorInRect(QPainter& painter, const QRectF& rect) const;

    static constexpr double kSeparatorHeight = 1.5;
    static QColor separatorColor() { return QColor(235, 235, 235); }

private:
    int rowIndex_ = 0;
};

}  // namespace kavora
