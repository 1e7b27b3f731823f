/*
 * Turns the stored connect-by-IP records into suggestion rows, narrows them to what has been typed
 * and builds the text each row shows. The order set when the records are read is kept by the
 * filter.
 */
#include "discovery/IpSuggestions.h"

#include <algorithm>

#include "core/KavoraGlobalDatabase.h"

namespace kavora::IpSuggestions {

// Despite the name, no limit of five is applied here: every record read becomes a row.
DeviceInformationList fiveConnectedIP() {
    std::vector<ConnectByIpDeviceList> records = KavoraGlobal::db_selectAll_connectByIp();
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.timeInterval > b.timeInterval; });
    DeviceInformationList items;
    for (const auto& record : records)
        items.append({record.deviceIp, record.deviceName});
    return items;
}

DeviceInformationList refreshSuggestedItems(const DeviceInformationList& fiveConnectedIP,
                                            const QString& fieldText) {
    DeviceInformationList items;
    if (fieldText.isEmpty()) return items;
    for (const DeviceInformation& item : fiveConnectedIP) {
        if (item.deviceIP.startsWith(fieldText, Qt::CaseSensitive)) items.append(item);
    }
    return items;
}

QString titleForItem(const DeviceInformation& item) {
    if (item.deviceName.isEmpty() || item.deviceName == QLatin1String(" ")) return item.deviceIP;
    // Both values go into one arg call, so a "%1" inside a device name stays as it is; chained
    // calls would replace it.
    return QStringLiteral("%1  (%2)").arg(item.deviceIP, item.deviceName);
}

}  // namespace kavora::IpSuggestions
