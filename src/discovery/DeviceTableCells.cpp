/*
 * Builds the widgets that fill the cells of a device table. Labels come from one helper that fixes
 * their text format, and layouts set the margins and alignment. The cells hold no model or row:
 * whoever creates them sets the texts through the accessors and connects to the button's signal.
 */
#include "discovery/DeviceTableCells.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavora {
namespace {

// QLabel's default format guesses at rich text, so a name such as "<b>x</b>" would be rendered as
// markup; here its characters appear as they are.
QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

}  // namespace

DeviceInformationCellView::DeviceInformationCellView(QWidget* parent)
    : QWidget(parent), deviceName_(plainLabel(this)), deviceIp_(plainLabel(this)) {
    setObjectName(QStringLiteral("deviceInformationCellView"));
    deviceName_->setObjectName(QStringLiteral("deviceName"));
    deviceIp_->setObjectName(QStringLiteral("deviceIp"));
    QFont small = deviceIp_->font();
    // Scales from the label's own font: 13 pt becomes 11.05 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    deviceIp_->setFont(small);
    deviceIp_->setStyleSheet(QStringLiteral("color: #8a8a8a;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 6, 6, 6);
    layout->setSpacing(2);
    layout->addStretch();
    layout->addWidget(deviceName_);
    layout->addWidget(deviceIp_);
    layout->addStretch();
}

void DeviceInformationCellView::setTexts(const QString& name, const QString& ip) {
    deviceName_->setText(name);
    deviceIp_->setText(ip);
}

TableCellView::TableCellView(QWidget* parent) : QWidget(parent), textField_(plainLabel(this)) {
    setObjectName(QStringLiteral("tableCellView"));
    textField_->setStyleSheet(QStringLiteral("color: #8a8a8a;"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(textField_);
}

ConnectCellView::ConnectCellView(QAbstractButton* button, QWidget* parent)
    : QWidget(parent), connectButton_(button ? button : new QPushButton) {
    setObjectName(QStringLiteral("connectCellView"));
    // Reparenting makes the cell delete the button, whichever of the two sources it came from.
    connectButton_->setParent(this);
    connectButton_->setObjectName(QStringLiteral("connectButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 12, 0);
    // The leading stretch takes the spare width and keeps the button at the right margin.
    layout->addStretch();
    layout->addWidget(connectButton_);
}

}  // namespace kavora
