#pragma once
// A device table: the cells of DeviceTableCells.h for each row of a DeviceListTableModel, rows
// of a fixed height with the separators of TableRowView, and the rows' connect buttons.
#include <QTableView>
#include <functional>

#include "discovery/DeviceListTableModel.h"

class QAbstractButton;

namespace kavora {

class DeviceTableView : public QTableView {
    Q_OBJECT
public:
    // Makes the button of a connect cell (none: a plain push button).
    using ButtonFactory = std::function<QAbstractButton*()>;

    explicit DeviceTableView(QWidget* parent = nullptr);

    // The model stays the caller's; the cells follow its resets.
    void setDeviceModel(DeviceListTableModel* model);
    DeviceListTableModel* deviceModel() const { return model_; }
    // Row height in points; fractions are rounded.
    void setRowHeight(double height);
    // true: each row's separators follow its index (only the first has a top band); false:
    // every row draws both bands.
    void setRowViewsIndexed(bool indexed) { rowViewsIndexed_ = indexed; }
    void setConnectButtonFactory(ButtonFactory factory) { buttonFactory_ = std::move(factory); }

    // The cell widget of a row and column (tests, screens).
    QWidget* cellAt(int row, int column) const;

signals:
    // The connect button of this row was pressed.
    void connectButtonClicked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildCells();
    void makeCells(int first, int last);
    void updateCells(int first, int last);
    QWidget* makeCell(int row, int column);

    DeviceListTableModel* model_ = nullptr;
    int rowHeight_ = 57;
    bool rowViewsIndexed_ = true;
    ButtonFactory buttonFactory_;
};

}  // namespace kavora
