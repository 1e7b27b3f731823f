#pragma once
// The cells of the device tables. Every text here may come from a receiver: labels show plain
// text only.
#include <QLabel>
#include <QWidget>

class QAbstractButton;

namespace kavora {

// A receiver's name above its address.
class DeviceInformationCellView : public QWidget {
public:
    explicit DeviceInformationCellView(QWidget* parent = nullptr);
    QLabel* deviceName() const { return deviceName_; }
    QLabel* deviceIp() const { return deviceIp_; }
    void setTexts(const QString& name, const QString& ip);

private:
    QLabel* deviceName_;
    QLabel* deviceIp_;
};

// One text, such as the time since a receiver was last used.
class TableCellView : public QWidget {
public:
    explicit TableCellView(QWidget* parent = nullptr);
    QLabel* textField() const { return textField_; }

private:
    QLabel* textField_;
};

// The row's connect button. The button is given (the screens' own button class) or a plain
// push button; the cell owns it.
class ConnectCellView : public QWidget {
public:
    explicit ConnectCellView(QAbstractButton* button = nullptr, QWidget* parent = nullptr);
    QAbstractButton* connectButton() const { return connectButton_; }

private:
    QAbstractButton* connectButton_;
};

}  // namespace kavora
