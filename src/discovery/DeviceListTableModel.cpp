#include "discovery/DeviceListTableModel.h"

#include "core/KavoraGlobalDatabase.h"
#include "core/LocalizedText.h"
#include "core/UsageHistory.h"

#include <algorithm>

namespace kavora {

QString DeviceListTableModel::identifier(Column column) {
    switch (column) {
        case Column::DeviceInformation:
            return QStringLiteral("deviceInformationColumn");
        case Column::HistoryInformation:
            return QStringLiteral("historyInformationColumn");
        case Column::Connect:
            return QStringLiteral("connectColumn");
        case Column::OffLine:
            return QStringLiteral("offLineColumn");
    }
    return {};
}

QString DeviceListTableModel::historyTextForRow(const DeviceInformation& row) {
    // Each call is a database lookup by address, which is why the texts are stored at reload.
    if (const auto record = KavoraGlobal::db_selectByIp(row.deviceIP))
        return KavoraGlobal::usageHistory(record->timeInterval);
    return localizedString(QStringLiteral("Timestamp_nil"));
}

DeviceListTableModel::DeviceListTableModel(QList<Column> columns, RowsProvider rows,
                                           HistoryText historyText, QObject* parent)
    : QAbstractTableModel(parent),
      columns_(std::move(columns)),
      provider_(std::move(rows)),
      historyText_(std::move(historyText)) {
    // The provider is called during construction, so whatever it reads must be ready by then.
    reload();
}

void DeviceListTableModel::reload() {
    const DeviceInformationList rows = provider_ ? provider_() : DeviceInformationList();
    QStringList historyTexts;
    if (columns_.contains(Column::HistoryInformation)) {
        for (const DeviceInformation& row : rows)
            historyTexts << historyText_(row);
    }
    // Rows are changed in place: only those that differ are announced, and rows come or go at
    // the end, so a table's cells are made again only where something changed.
    const qsizetype kept = std::min(rows.size(), rows_.size());
    if (rows.size() < rows_.size()) {
        beginRemoveRows({}, int(kept), int(rows_.size() - 1));
        rows_.resize(kept);
        historyTexts_ = historyTexts.mid(0, kept);
        endRemoveRows();
    }
    qsizetype firstChanged = -1, lastChanged = -1;
    for (qsizetype i = 0; i < kept; ++i) {
        if (rows_.at(i) == rows.at(i) && historyTexts_.value(i) == historyTexts.value(i)) continue;
        if (firstChanged < 0) firstChanged = i;
        lastChanged = i;
    }
    if (rows.size() > rows_.size()) {
        beginInsertRows({}, int(rows_.size()), int(rows.size() - 1));
        rows_ = rows;
        historyTexts_ = historyTexts;
        endInsertRows();
    } else {
        rows_ = rows;
        historyTexts_ = historyTexts;
    }
    if (firstChanged >= 0)
        emit dataChanged(index(int(firstChanged), 0),
                         index(int(lastChanged), int(columns_.size()) - 1));
}

int DeviceListTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DeviceListTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DeviceListTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columns_.size())
        return {};
    const DeviceInformation& row = rows_.at(index.row());
    // The roles are answered before the column is looked at, so a click on the connect cell can
    // still find the row's address.
    if (role == DeviceIpRole) return row.deviceIP;
    if (role == DeviceNameRole) return row.deviceName;
    if (role != Qt::DisplayRole) return {};
    switch (columns_.at(index.column())) {
        case Column::DeviceInformation:
            return row.deviceName;
        case Column::HistoryInformation:
            return historyTexts_.value(index.row());
        case Column::Connect:
            return localizedString(QStringLiteral("ShowDevice_ConnectButton"));
        case Column::OffLine:
            return localizedString(QStringLiteral("Timestamp_offLine"));
    }
    return {};
}

QVariant DeviceListTableModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columns_.size())
        return {};
    // The header carries the layout's identifiers, not titles translated for the user.
    return identifier(columns_.at(section));
}

}  // namespace kavora
