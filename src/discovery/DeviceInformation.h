#pragma once
// A row of the device tables and of the IP suggestions: an address and a name.
#include <QList>
#include <QString>

namespace kavora {

struct DeviceInformation {
    QString deviceIP;
    QString deviceName;

    // Rows are equal when address and name are.
    bool operator==(const DeviceInformation&) const = default;
};

using DeviceInformationList = QList<DeviceInformation>;

}  // namespace kavora
