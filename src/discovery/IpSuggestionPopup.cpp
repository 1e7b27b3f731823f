/*
 * Keeps a list of records and a completer's model in step, row for row, and shows them under a
 * line edit. Both ways of filling the list end in showItems, which replaces the two together and
 * then opens or hides the pop-up. A click or key choice comes back through selectRow as a row
 * number and leaves as a signal carrying the whole record.
 */
#include "discovery/IpSuggestionPopup.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QStandardItemModel>

#include "discovery/IpSuggestions.h"

namespace kavora {
namespace {

// The text a chosen row stands for: its address, never its title.
constexpr int kAddressRole = Qt::UserRole + 1;

}  // namespace

IpSuggestionPopup::IpSuggestionPopup(QLineEdit* field)
    : QObject(field),
      field_(field),
      model_(new QStandardItemModel(this)),
      completer_(new QCompleter(model_, this)) {
    // The screen decides what shows; the completer only draws the list and routes the keys.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCompletionRole(kAddressRole);
    completer_->setMaxVisibleItems(5);
    completer_->setWidget(field_);
    completer_->popup()->setObjectName(QStringLiteral("ipSuggestionPopup"));
    // The unfiltered mode keeps the completer's rows the same as the model's, so index.row() can
    // be used directly on items_.
    connect(completer_, QOverload<const QModelIndex&>::of(&QCompleter::activated), this,
            [this](const QModelIndex& index) { selectRow(index.row()); });
}

IpSuggestionPopup::~IpSuggestionPopup() = default;

void IpSuggestionPopup::showItems(const DeviceInformationList& items) {
    items_ = items;
    model_->clear();
    for (const DeviceInformation& item : items_) {
        auto* row = new QStandardItem(IpSuggestions::titleForItem(item));
        row->setData(item.deviceIP, kAddressRole);
        row->setEditable(false);
        model_->appendRow(row);
    }
    if (items_.isEmpty()) {
        close();
        return;
    }
    completer_->complete(field_->rect());
}

// An empty field matches nothing here and so hides the pop-up; to offer the full list, call
// showItems instead.
void IpSuggestionPopup::refreshSuggestedItems(const DeviceInformationList& fiveConnectedIP) {
    showItems(IpSuggestions::refreshSuggestedItems(fiveConnectedIP, field_->text()));
}

void IpSuggestionPopup::close() {
    completer_->popup()->hide();
}

bool IpSuggestionPopup::isVisible() const {
    return completer_->popup()->isVisible();
}

QAbstractItemView* IpSuggestionPopup::popup() const {
    return completer_->popup();
}

void IpSuggestionPopup::selectRow(int row) {
    if (row < 0 || row >= items_.size()) return;
    // Copied because a slot of didSelectItem may call showItems, which replaces items_ and would
    // leave a reference dangling.
    const DeviceInformation item = items_.at(row);
    close();
    emit didSelectItem(item);
}

}  // namespace kavora
