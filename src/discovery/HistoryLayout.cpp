/*
 * Works out what the history screen shows and where, without touching a widget. Records are sorted
 * newest first, those whose address is among the found rows are dropped, and the first five left
 * are reversed for display, so each step relies on the order it is handed. The number of off-line
 * entries then picks the upper box's height, from which the other frames follow.
 */
#include "discovery/HistoryLayout.h"

#include <algorithm>

namespace kavora::HistoryLayout {
namespace {

constexpr double kWidth = 860;
constexpr double kUpperTop = 630;  // the upper box keeps its top edge here

// The title, refresh and history buttons keep their size and x; only their y follows T.
constexpr double kTitleX = 156, kTitleWidth = 400, kTitleHeight = 30;
constexpr double kRefreshX = 800, kRefreshSize = 24;
constexpr double kHistoryX = 306, kHistoryWidth = 248, kHistoryHeight = 28;
constexpr double kFoundX = 156, kFoundY = 82, kFoundWidth = 550;

// The upper box's height for 0 to 4 entries, and in the layout file (room for five rows).
constexpr double kUpperHeights[] = {312, 62, 124.5, 185, 245.5};
constexpr double kLayoutUpperHeight = 306;

// Every y follows from the upper box's height and grows upwards. For a height of 62, upperY is 568
// and t is 567, so the title sits at y 471 and the found list is 370 high, its top edge 115 below
// t.
Frames framesForUpperHeight(double upperHeight) {
    Frames f;
    const double upperY = kUpperTop - upperHeight;
    const double t = upperY - 1;  // the lower box reaches 1 point below the upper one
    f.historyDeviceBox = QRectF(0, upperY, kWidth, upperHeight);
    f.showDeviceBox = QRectF(0, 0, kWidth, t);
    f.listTittle = QRectF(kTitleX, t - 96, kTitleWidth, kTitleHeight);
    f.listRefreshButton = QRectF(kRefreshX, t - 57, kRefreshSize, kRefreshSize);
    f.historyListButton = QRectF(kHistoryX, t - 34, kHistoryWidth, kHistoryHeight);
    f.showDeviceScrollView = QRectF(kFoundX, kFoundY, kFoundWidth, t - 197);
    return f;
}

}  // namespace

std::vector<HistoryDeviceList> sortedNewestFirst(std::vector<HistoryDeviceList> records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.timeInterval > b.timeInterval; });
    return records;
}

std::vector<HistoryDeviceList> generateUpdateHistoryDeviceArr(
    const std::vector<HistoryDeviceList>& allDeviceResults,
    const DeviceInformationList& deviceListArray) {
    std::vector<HistoryDeviceList> offLine;
    for (const HistoryDeviceList& record : allDeviceResults) {
        const bool found = std::any_of(
            deviceListArray.begin(), deviceListArray.end(),
            [&](const DeviceInformation& row) { return row.deviceIP == record.deviceIp; });
        if (!found) offLine.push_back(record);
    }
    return offLine;
}

// Does not sort, so the input must already be newest first. Times 70, 60, 50, 40, 30, 20 lose the
// 20 and come out as 30, 40, 50, 60, 70.
std::vector<HistoryDeviceList> showHistoryDeviceArray(
    const std::vector<HistoryDeviceList>& updateHistoryDeviceArray) {
    const auto count = std::min<std::size_t>(updateHistoryDeviceArray.size(), kMaxHistoryRows);
    std::vector<HistoryDeviceList> rows(
        updateHistoryDeviceArray.begin(),
        updateHistoryDeviceArray.begin() + static_cast<std::ptrdiff_t>(count));
    std::reverse(rows.begin(), rows.end());
    return rows;
}

Frames layoutFrames() {
    return framesForUpperHeight(kLayoutUpperHeight);
}

Frames resetViewOriginAndSize(int offLineCount) {
    // kUpperHeights holds one height for each count below kMaxHistoryRows; raising that limit
    // without adding heights would read past the array.
    if (offLineCount < 0 || offLineCount >= kMaxHistoryRows) return layoutFrames();
    return framesForUpperHeight(kUpperHeights[offLineCount]);
}

}  // namespace kavora::HistoryLayout
