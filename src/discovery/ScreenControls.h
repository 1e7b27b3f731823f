#pragma once
// The controls that the device-list screen and the history screen lay out alike: the rows'
// connect buttons, the history bar (a titled button over its arrow), the refresh button, the
// list title and the device tables' columns.
#include <QString>

class QAbstractButton;
class QLabel;
class QPushButton;
class QRect;
class QWidget;

namespace kavora {

class DeviceTableView;

// A row's connect button: a FlatButton identified "connectButton".
QAbstractButton* makeRowConnectButton();
// The history bar: the titled button above, its arrow picture (by name) below it in one frame.
void placeHistoryButtons(QPushButton* above, QPushButton* below, const QRect& frame,
                         const QString& arrowPicture);
void setButtonPicture(QPushButton* button, const QString& picture, int size);
// A picture-only button: the refresh button.
QPushButton* makePictureButton(QWidget* parent, const char* objectName, const QString& picture,
                               int size);
QLabel* makeListTitle(QWidget* parent, const char* objectName);
// Columns "deviceInformationColumn", "historyInformationColumn" and the last (connect or off
// line) in a table of this width.
void setDeviceTableColumns(DeviceTableView* table, int width);

}  // namespace kavora
