#pragma once
// The completion pop-up under an IP/PIN field: the connect-by-IP records that the screen hands
// it, titled "address  (name)", filtered by the field's text as a prefix of the address. The
// field keeps the keyboard while the pop-up shows; choosing a row reports its record. Main
// thread only.
#include <QObject>

#include "discovery/DeviceInformation.h"

class QCompleter;
class QLineEdit;
class QStandardItemModel;
class QAbstractItemView;

namespace kavora {

class IpSuggestionPopup : public QObject {
    Q_OBJECT
public:
    explicit IpSuggestionPopup(QLineEdit* field);
    ~IpSuggestionPopup() override;

    // Shows these items as they are (the records newest first, when the field is clicked or
    // emptied); none hides the pop-up.
    void showItems(const DeviceInformationList& items);
    // The pop-up's refresh as the text changes: the items of fiveConnectedIP whose address
    // begins with the field's current text.
    void refreshSuggestedItems(const DeviceInformationList& fiveConnectedIP);
    void close();

    bool isVisible() const;
    const DeviceInformationList& items() const { return items_; }
    QAbstractItemView* popup() const;
    // Chooses the row as a click would (tests).
    void selectRow(int row);

signals:
    void didSelectItem(const DeviceInformation& item);

private:
    QLineEdit* field_;
    QStandardItemModel* model_;
    QCompleter* completer_;
    DeviceInformationList items_;
};

}  // namespace kavora
