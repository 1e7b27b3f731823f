#include "discovery/TableRowView.h"

#include <QPainter>

namespace kavora {

void TableRowView::drawRect(QPainter& painter, const QRectF& rect) const {
    // The standard background is the table's own; only the separators are drawn here.
    drawSeparatorInRect(painter, rect);
}

void TableRowView::drawSeparatorInRect(QPainter& painter, const QRectF& rect) const {
    const QColor color = separatorColor();
    painter.fillRect(QRectF(rect.left(), rect.top() + rect.height() - kSeparatorHeight,
                            rect.width(), kSeparatorHeight),
                     color);
    if (rowIndex_ == 0)
        painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), kSeparatorHeight), color);
}

}  // namespace kavora
