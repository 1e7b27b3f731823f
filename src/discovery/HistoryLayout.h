#pragma once
// The history screen's rows and layout as pure functions: which history records are off line
// (not found on the network now), which of them the history table shows, and the frames of the
// screen's boxes and controls for the number of off-line entries. Frames are in the points of
// the 860 x 630 view with the origin at the bottom left, as the layout gives them.
#include <QRectF>
#include <vector>

#include "core/ReceiverRecords.h"
#include "discovery/DeviceInformation.h"

namespace kavora::HistoryLayout {

// At most this many off-line receivers are shown.
inline constexpr int kMaxHistoryRows = 5;
inline constexpr double kHistoryRowHeight = 60.5;
inline constexpr double kFoundRowHeight = 58.0;

// The records sorted by timeInterval, newest first (equal times keep their order).
std::vector<HistoryDeviceList> sortedNewestFirst(std::vector<HistoryDeviceList> records);
// The records, in their order, whose address no found row has.
std::vector<HistoryDeviceList> generateUpdateHistoryDeviceArr(
    const std::vector<HistoryDeviceList>& allDeviceResults,
    const DeviceInformationList& deviceListArray);
// The history table's rows: the five newest off-line entries (all when fewer), least recent at
// the top.
std::vector<HistoryDeviceList> showHistoryDeviceArray(
    const std::vector<HistoryDeviceList>& updateHistoryDeviceArray);

struct Frames {
    QRectF historyDeviceBox;   // the upper box: the off-line receivers
    QRectF showDeviceBox;      // the lower box: the receivers found now
    QRectF listTittle;         // the found list's title
    QRectF listRefreshButton;  // refresh
    QRectF historyListButton;  // both history buttons
    QRectF showDeviceScrollView;
};
// The frames of the layout file.
Frames layoutFrames();
// The frames for this many off-line entries: those of the table for 0 to 4, the layout's for 5
// and more (a count that fell from 5 or more restores them).
Frames resetViewOriginAndSize(int offLineCount);

}  // namespace kavora::HistoryLayout
