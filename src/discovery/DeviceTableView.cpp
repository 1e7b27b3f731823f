#include "discovery/DeviceTableView.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <cmath>

#include "discovery/DeviceTableCells.h"
#include "discovery/TableRowView.h"

namespace kavora {
namespace {

// Every cell is a widget of its own: the items' texts must not show through beneath them.
class CellWidgetsOnly final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
};

}  // namespace

DeviceTableView::DeviceTableView(QWidget* parent) : QTableView(parent) {
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight_);
    setFrameShape(QFrame::NoFrame);
    // The view doesn't take ownership of a delegate, so the parent given here is what deletes it.
    setItemDelegate(new CellWidgetsOnly(this));
}

void DeviceTableView::setDeviceModel(DeviceListTableModel* model) {
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    setModel(model);
    if (model_) {
        connect(model_, &QAbstractItemModel::modelReset, this, [this] { rebuildCells(); });
        // Rows that change keep their cells and take the new texts; only new rows get cells.
        connect(model_, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { makeCells(first, last); });
        connect(model_, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    updateCells(topLeft.row(), bottomRight.row());
                });
    }
    rebuildCells();
}

void DeviceTableView::setRowHeight(double height) {
    // Halves round away from zero: 56.5 gives 57, 56.4 gives 56.
    rowHeight_ = static_cast<int>(std::lround(height));
    verticalHeader()->setDefaultSectionSize(rowHeight_);
}

QWidget* DeviceTableView::cellAt(int row, int column) const {
    return model_ ? indexWidget(model_->index(row, column)) : nullptr;
}

void DeviceTableView::rebuildCells() {
    if (!model_) return;
    makeCells(0, model_->rowCount() - 1);
}

void DeviceTableView::makeCells(int first, int last) {
    for (int row = first; row <= last; ++row) {
        for (int column = 0; column < model_->columnCount(); ++column)
            setIndexWidget(model_->index(row, column), makeCell(row, column));
    }
    viewport()->update();
}

void DeviceTableView::updateCells(int first, int last) {
    for (int row = first; row <= last; ++row) {
        for (int column = 0; column < model_->columnCount(); ++column) {
            const QModelIndex index = model_->index(row, column);
            QWidget* cell = indexWidget(index);
            if (!cell) {
                setIndexWidget(index, makeCell(row, column));
                continue;
            }
            const QString text = model_->data(index).toString();
            if (auto* info = dynamic_cast<DeviceInformationCellView*>(cell)) {
                info->setTexts(text,
                               model_->data(index, DeviceListTableModel::DeviceIpRole).toString());
            } else if (auto* connectCell = dynamic_cast<ConnectCellView*>(cell)) {
                connectCell->connectButton()->setText(text);
            } else if (auto* textCell = dynamic_cast<TableCellView*>(cell)) {
                textCell->textField()->setText(text);
            }
        }
    }
    viewport()->update();
}

// Returns a cell without a parent; setIndexWidget then gives it to the view, which deletes it when
// it is replaced. The model's columnAt picks the kind of cell, so the column number alone doesn't
// decide it.
QWidget* DeviceTableView::makeCell(int row, int column) {
    const QModelIndex index = model_->index(row, column);
    const QString text = model_->data(index).toString();
    switch (model_->columnAt(column)) {
        case DeviceListTableModel::Column::DeviceInformation: {
            auto* cell = new DeviceInformationCellView;
            cell->setTexts(text,
                           model_->data(index, DeviceListTableModel::DeviceIpRole).toString());
            return cell;
        }
        case DeviceListTableModel::Column::HistoryInformation: {
            auto* cell = new TableCellView;
            cell->textField()->setText(text);
            return cell;
        }
        case DeviceListTableModel::Column::OffLine: {
            auto* cell = new TableCellView;
            cell->setObjectName(QStringLiteral("OffLineTableCellView"));
            cell->textField()->setText(text);
            return cell;
        }
        case DeviceListTableModel::Column::Connect: {
            auto* cell = new ConnectCellView(buttonFactory_ ? buttonFactory_() : nullptr);
            cell->connectButton()->setText(text);
            // The row is captured by value. It stays right because a reset, which may reorder
            // rows, also replaces each cell and its connection.
            connect(cell->connectButton(), &QAbstractButton::clicked, this,
                    [this, row] { emit connectButtonClicked(row); });
            return cell;
        }
    }
    return nullptr;
}

// The base class paints first and ends its painter, so the separators go on top of its background
// and a second painter can open on the viewport.
void DeviceTableView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (!model_) return;
    QPainter painter(viewport());
    for (int row = 0; row < model_->rowCount(); ++row) {
        const int top = rowViewportPosition(row);
        if (top > viewport()->height()) break;
        // Skips rows scrolled out above: with a height of 57, a top of -60 ends at -3 and is
        // skipped, while -57 ends at 0 and is still drawn.
        if (top + rowHeight(row) < 0) continue;
        const TableRowView rowView = rowViewsIndexed_ ? TableRowView(row) : TableRowView();
        rowView.drawRect(painter, QRectF(0, top, viewport()->width(), rowHeight(row)));
    }
}

}  // namespace kavora
