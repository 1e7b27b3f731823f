#pragma once
// The device tables' data: one row per receiver, in the columns a table asks for. Rows come from
// a provider (the discovered-receiver list's sorted rows, or the history screen's own) and are
// read again at every reload.
#include <QAbstractTableModel>
#include <QList>
#include <functional>

#include "discovery/DeviceInformation.h"

namespace kavora {

class DeviceListTableModel : public QAbstractTableModel {
public:
    enum class Column { DeviceInformation, HistoryInformation, Connect, OffLine };
    // The column identifiers of the layouts: "deviceInformationColumn", ...
    static QString identifier(Column column);

    using RowsProvider = std::function<DeviceInformationList()>;
    // The history column's text for a row.
    using HistoryText = std::function<QString(const DeviceInformation& row)>;
    // The time-ago text of the row's history record, or "Timestamp_nil" when it has none.
    static QString historyTextForRow(const DeviceInformation& row);

    enum Role { DeviceIpRole = Qt::UserRole + 1, DeviceNameRole };

    DeviceListTableModel(QList<Column> columns, RowsProvider rows,
                         HistoryText historyText = historyTextForRow, QObject* parent = nullptr);

    // Reads the rows again (the table's reload): rows that changed are announced as changed
    // data, rows beyond the old count as inserted, missing ones at the end as removed.
    void reload();
    Column columnAt(int column) const { return columns_.at(column); }
    const DeviceInformationList& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Display: the name, the history text, the connect title or the off-line text; the
    // address and name under their roles in every column.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<Column> columns_;
    RowsProvider provider_;
    HistoryText historyText_;
    DeviceInformationList rows_;
    QStringList historyTexts_;  // read once per reload: one query per row, not per paint
};

}  // namespace kavora
