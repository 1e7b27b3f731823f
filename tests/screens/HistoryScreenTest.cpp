// The history screen: its off-line rows and geometry as pure functions, and the screen drawn
// from the database while a receiver of the history comes and goes on the network.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFrame>
#include <QLabel>

#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalDatabase.h"
#include "discovery/DeviceTableCells.h"
#include "discovery/DeviceTableView.h"
#include "discovery/HistoryDeviceViewController.h"
#include "discovery/HistoryLayout.h"
#include "discovery/ShowDeviceViewController.h"
#include "rig/DeviceScreensRig.h"
#include "support/TestUtil.h"
#include "widgets/ScreenGeometry.h"

using namespace kavora;
using namespace kavora::HistoryLayout;

namespace {

// The time is in seconds: the screen test passes milliseconds since the epoch divided by 1000. The
// layout test uses small numbers, where only the order counts.
HistoryDeviceList record(const char* ip, const char* name, double time) {
    return {{ip, name, time}};
}

// Keeps the order of the records, so comparing the result checks the sorting as well as the
// contents.
QStringList ips(const std::vector<HistoryDeviceList>& records) {
    QStringList out;
    for (const auto& r : records)
        out << r.deviceIp;
    return out;
}

}  // namespace

TEST(HistoryLayout, GeometryTable) {
    struct Row {
        int offLine;
        double upperY, upperHeight, lowerHeight;
    };
    // From two rows to five, each row adds 60.5 to the upper box: 124.5, 185, 245.5, 306. None and
    // one are cases of their own. The upper box ends at 630 and the lower one stops 1 below it, so
    // for two rows upperY is 630 - 124.5 = 505.5 and lowerHeight 504.5.
    const Row table[] = {
        {0, 318, 312, 317},       {1, 568, 62, 567},  {2, 505.5, 124.5, 504.5}, {3, 445, 185, 444},
        {4, 384.5, 245.5, 383.5}, {5, 324, 306, 323},  // five and more: the layout file's frames
        {9, 324, 306, 323},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.offLine);
        const Frames f = resetViewOriginAndSize(r.offLine);
        EXPECT_EQ(f.historyDeviceBox, QRectF(0, r.upperY, 860, r.upperHeight));
        EXPECT_EQ(f.historyDeviceBox.y() + f.historyDeviceBox.height(), 630);
        // With the origin at the bottom left, t is the lower box's top edge. Title and buttons
        // keep their distance from it, while the scroll view keeps its bottom at 82 and takes up
        // the change in height: for two rows 504.5 - 197 = 307.5.
        const double t = r.lowerHeight;
        EXPECT_EQ(f.showDeviceBox, QRectF(0, 0, 860, t));
        EXPECT_EQ(f.listTittle.y(), t - 96);
        EXPECT_EQ(f.listRefreshButton.topLeft(), QPointF(800, t - 57));
        EXPECT_EQ(f.historyListButton.topLeft(), QPointF(306, t - 34));
        EXPECT_EQ(f.showDeviceScrollView, QRectF(156, 82, 550, t - 197));
    }
    EXPECT_EQ(resetViewOriginAndSize(0).showDeviceScrollView.height(), 120);
    EXPECT_EQ(resetViewOriginAndSize(1).showDeviceScrollView.height(), 370);
    // A count that falls from five to four and rises again gets the layout's frames back.
    EXPECT_EQ(resetViewOriginAndSize(5).historyDeviceBox, layoutFrames().historyDeviceBox);
    // Frames with the origin at the bottom left, in widget coordinates.
    EXPECT_EQ(macRect(resetViewOriginAndSize(1).historyDeviceBox), QRect(0, 0, 860, 62));
    // The y axis is turned over within the height of 630: 630 - 0 - 567 = 63, just below the upper
    // box's 62 and the gap of 1.
    EXPECT_EQ(macRect(resetViewOriginAndSize(1).showDeviceBox), QRect(0, 63, 860, 567));
}

TEST(HistoryLayout, OffLineRowsNewestFiveLeastRecentAtTheTop) {
    std::vector<HistoryDeviceList> all;
    for (int i = 1; i <= 7; ++i)
        all.push_back(record(qPrintable(QStringLiteral("10.0.0.%1").arg(i)), "r", 100.0 * i));
    all = sortedNewestFirst(all);
    EXPECT_EQ(ips(all).first(), "10.0.0.7");

    // One found receiver is in the history and leaves the off-line rows; the other is unknown
    // there and must not add one.
    const DeviceInformationList found = {{"10.0.0.6", "r"}, {"192.168.1.9", "new"}};
    const auto offLine = generateUpdateHistoryDeviceArr(all, found);
    // Six rows remain: this step only filters and keeps the newest first. The cut to five comes in
    // showHistoryDeviceArray().
    EXPECT_EQ(ips(offLine), QStringList({"10.0.0.7", "10.0.0.5", "10.0.0.4", "10.0.0.3", "10.0.0.2",
                                         "10.0.0.1"}));
    EXPECT_EQ(ips(showHistoryDeviceArray(offLine)),
              QStringList({"10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.7"}));
    EXPECT_TRUE(showHistoryDeviceArray({}).empty());
    const std::vector<HistoryDeviceList> three(all.begin() + 4, all.end());
    EXPECT_EQ(ips(showHistoryDeviceArray(three)),
              QStringList({"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
}

// 0, 1, 5 and 7 records; the receiver 127.0.0.2 (the newest record, when there is one) is
// silent, then answers, then falls silent again.
TEST(HistoryScreen, AFoundReceiverMovesBetweenTheTables) {
    for (const int records : {0, 1, 5, 7}) {
        SCOPED_TRACE(records);
        test::DeviceScreensRig rig;
        fake::FakeDiscoveryResponder& receiver = rig.addReceiver("Meeting Room");
        // Silenced before the screen exists, so that the first layout is checked with no receiver
        // found.
        receiver.setSilent(true);
        const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
        // A minute old, and so the newest: the other records are one hour old or more.
        if (records > 0)
            KavoraGlobal::db_insertOrUpdate(record("127.0.0.2", "Meeting Room", now - 60));
        for (int i = 1; i < records; ++i)
            KavoraGlobal::db_insertOrUpdate(
                record(qPrintable(QStringLiteral("10.1.0.%1").arg(i)), "Older", now - 3600.0 * i));

        HistoryDeviceViewController history;
        history.show();
        DeviceTableView* historyTable = history.historyDevice_historyDeviceTableView();
        DeviceTableView* found = history.historyDevice_showDeviceTableView();

        // Checks the whole screen against the number of off-line records, using the geometry
        // functions tested above for the expected frames.
        auto expectLayout = [&](int offLine) {
            SCOPED_TRACE(offLine);
            EXPECT_EQ(static_cast<int>(history.updateHistoryDeviceArray().size()), offLine);
            // The array holds every off-line record but the table shows five at most: with seven
            // records the sizes are 7 and 5.
            EXPECT_EQ(historyTable->model()->rowCount(), std::min(offLine, 5));
            const Frames f = resetViewOriginAndSize(offLine);
            EXPECT_EQ(history.historyDevice_historyDeviceBox()->geometry(),
                      macRect(f.historyDeviceBox));
            EXPECT_EQ(history.historyDevice_showDeviceBox()->geometry(), macRect(f.showDeviceBox));
            // The scroll view's frame is relative to the lower box, so it is turned over within
            // that box's height and not the window's 630.
            EXPECT_EQ(found->geometry(), macRect(f.showDeviceScrollView, f.showDeviceBox.height()));
            EXPECT_EQ(history.historyDevice_historyDeviceEmptyImage()->isVisibleTo(&history),
                      offLine == 0);
            EXPECT_EQ(history.historyDevice_historyDeviceEmptyLabel()->isVisibleTo(&history),
                      offLine == 0);
            EXPECT_EQ(historyTable->isVisibleTo(&history), offLine > 0);
        };

        expectLayout(records);
        if (records == 7) {
            // The five newest, the fifth most recent at the top, the most recent at the bottom.
            EXPECT_EQ(ips(history.showHistoryDeviceArray()),
                      QStringList({"10.1.0.4", "10.1.0.3", "10.1.0.2", "10.1.0.1", "127.0.0.2"}));
            // Row 4 is the last of five and holds the newest record, the receiver's own, saved as
            // 60 seconds old.
            auto* offLineCell = dynamic_cast<TableCellView*>(historyTable->cellAt(4, 2));
            ASSERT_TRUE(offLineCell);
            EXPECT_EQ(offLineCell->textField()->text(), "Offline");
            auto* time = dynamic_cast<TableCellView*>(historyTable->cellAt(4, 1));
            ASSERT_TRUE(time);
            EXPECT_EQ(time->textField()->text(), "1 min ago");
        }

        receiver.setSilent(false);
        ASSERT_TRUE(test::waitUntil([&] { return found->model()->rowCount() == 1; }));
        // The found receiver leaves the off-line rows only if it had a record. Seven records
        // become six, which still fill five rows; with none the count stays 0 and the empty
        // picture remains.
        expectLayout(records > 0 ? records - 1 : 0);
        auto* time = dynamic_cast<TableCellView*>(found->cellAt(0, 1));
        ASSERT_TRUE(time);
        // The time comes from the history record, so a receiver that was found but has no record
        // reads "Never connected".
        EXPECT_EQ(time->textField()->text(), records > 0 ? "1 min ago" : "Never connected");

        receiver.setSilent(true);
        ASSERT_TRUE(test::waitUntil([&] { return found->model()->rowCount() == 0; }));
        // Once the silent receiver has dropped out of the found table, its record counts as
        // off-line again and the first layout must return.
        expectLayout(records);
    }
}

TEST(HistoryScreen, ConnectHandsTheRowsReceiverAndOwnManagerToTheListScreen) {
    test::DeviceScreensRig rig;
    rig.addReceiver("Meeting Room");
    rig.addReceiver("Lobby Display");
    HistoryDeviceViewController history;
    test::RecordingConnector connector;
    // Passes the screen's request on to the recording connector, whose list of calls the test
    // reads.
    struct Delegate : HistoryDeviceOperator {
        test::RecordingConnector* c;
        void connectOperator(const DevicePtr& d, DevicesManager* m) override {
            c->connectOperator(d, m);
        }
    } delegate;
    delegate.c = &connector;
    history.setHistoryDeviceDelegate(&delegate);
    ASSERT_TRUE(test::waitUntil([&] { return history.device_list().size() == 2; }));
    // Rows in order of arrival, not by name.
    const QString second = history.device_list().at(1)->mHostIp();
    EXPECT_EQ(history.deviceListArray().at(1).deviceIP, second);
    history.historyDevice_connectButtonClickAction(1);
    EXPECT_EQ(connector.calls, QStringList({"connectOperator " + second + " manager"}));
    // The click also leaves the chosen receiver in the global state, next to the call to the
    // delegate.
    EXPECT_EQ(KavoraGlobal::getTempChoseDevice()->mHostIp(), second);
    // Only rows 0 and 1 exist. The index is past the end and must be ignored, so the count of
    // calls stays at 1.
    history.historyDevice_connectButtonClickAction(5);  // no such row: nothing
    EXPECT_EQ(connector.calls.size(), 1);
}

TEST(HistoryScreen, BackGivesTheWindowToTheListScreenAndTellsItsHandshake) {
    test::DeviceScreensRig rig;
    rig.setNetwork("Office");
    rig.makeScreens();
    ShowDeviceViewController* list = rig.screens->list();
    list->showDevice_historyListAboveButtonClickAction();
    HistoryDeviceViewController* history = list->historyDeviceViewController();
    ASSERT_TRUE(history);
    ASSERT_EQ(list->contentView(), history);
    rig.listConnector->calls.clear();
    history->historyDevice_historyListAboveButtonClickAction();
    EXPECT_EQ(list->contentView(), list);
    EXPECT_EQ(rig.listConnector->calls, QStringList{"historyScreenHandedBack"});
}
