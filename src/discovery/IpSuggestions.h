#pragma once
// The suggestions under the IP/PIN field: the connect-by-IP records, newest first, filtered by
// the field's text as a prefix of the address.
#include <QString>

#include "discovery/DeviceInformation.h"

namespace kavora::IpSuggestions {

// One row per connect-by-IP record, newest first (what the field offers when clicked).
DeviceInformationList fiveConnectedIP();
// The items whose address begins with fieldText (case-sensitive), in order; an empty text
// lets none pass.
DeviceInformationList refreshSuggestedItems(const DeviceInformationList& fiveConnectedIP,
                                            const QString& fieldText);
// "address" when the name is empty or a single blank, else "address  (name)". Shown as plain
// text: the name comes from the receiver.
QString titleForItem(const DeviceInformation& item);

}  // namespace kavora::IpSuggestions
