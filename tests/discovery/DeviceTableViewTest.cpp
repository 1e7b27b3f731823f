/*
 * Checks that a DeviceTableView shows the rows of its DeviceListTableModel and follows them when
 * they change. Every model here gets a lambda that returns the fixture's rows, so a test edits
 * that list and then calls reload() to bring the change into the view. Cells are fetched by row
 * and column and cast to their concrete type, and a click is observed through the view's signal,
 * which carries the row.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QSignalSpy>

#include "core/KavoraGlobalDatabase.h"
#include "core/ReceiverDatabase.h"
#include "discovery/DeviceTableCells.h"
#include "discovery/DeviceTableView.h"
#include "discovery/TableRowView.h"
#include "support/TestUtil.h"

using namespace kavora;
using Column = DeviceListTableModel::Column;

namespace {

struct DeviceTableViewTest : ::testing::Test {
    void SetUp() override {
        ReceiverDatabase::setDefaultDatabase(ReceiverDatabase::openInMemory(1));
    }
    void TearDown() override { ReceiverDatabase::setDefaultDatabase(nullptr); }
    // The models capture this list by reference, so it has to outlive them; as a fixture member it
    // does.
    DeviceInformationList rows{{"10.0.0.2", "<b>Bold</b> & Co"}, {"10.0.0.3", "Hall"}};
};

}  // namespace

TEST_F(DeviceTableViewTest, CellsShowTheRowsAsPlainText) {
    const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    KavoraGlobal::db_insertOrUpdate({{"10.0.0.3", "Hall", now - 2 * 86400}});
    // The order given here sets the column indexes used below: 0 information, 1 history, 2
    // connect.
    DeviceListTableModel model(
        {Column::DeviceInformation, Column::HistoryInformation, Column::Connect},
        [&] { return rows; });
    DeviceTableView view;
    view.setDeviceModel(&model);
    view.resize(600, 200);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(DeviceListTableModel::identifier(model.columnAt(2)), "connectColumn");

    auto* info = qobject_cast<QWidget*>(view.cellAt(0, 0));
    auto* cell = dynamic_cast<DeviceInformationCellView*>(info);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->deviceName()->text(), "<b>Bold</b> & Co");
    // The text compares equal even if the label draws it in bold, so it takes the format to show
    // that the tags appear literally.
    EXPECT_EQ(cell->deviceName()->textFormat(), Qt::PlainText);
    EXPECT_EQ(cell->deviceIp()->text(), "10.0.0.2");

    auto* never = dynamic_cast<TableCellView*>(view.cellAt(0, 1));
    auto* known = dynamic_cast<TableCellView*>(view.cellAt(1, 1));
    ASSERT_TRUE(never && known);
    EXPECT_EQ(never->textField()->text(), "Never connected");
    EXPECT_EQ(known->textField()->text(), "2 days ago");

    auto* connect = dynamic_cast<ConnectCellView*>(view.cellAt(1, 2));
    ASSERT_TRUE(connect);
    EXPECT_EQ(connect->connectButton()->text(), "Connect");
    EXPECT_EQ(connect->connectButton()->objectName(), "connectButton");
    QSignalSpy clicked(&view, &DeviceTableView::connectButtonClicked);
    connect->connectButton()->click();
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0][0].toInt(), 1);

    // A reload follows the rows: a gone receiver's cells and button go with it.
    rows.removeLast();
    // Removing the entry changes only the fixture's list; the model picks it up here.
    model.reload();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(view.cellAt(1, 2), nullptr);
}

TEST_F(DeviceTableViewTest, RowSeparators) {
    DeviceListTableModel model({Column::DeviceInformation}, [&] { return rows; });
    const QColor separator = TableRowView::separatorColor();
    for (const bool indexed : {true, false}) {
        SCOPED_TRACE(indexed);
        DeviceTableView view;
        view.setRowViewsIndexed(indexed);
        // At this height row 0 covers y 0 to 56 and row 1 covers y 57 to 113, which gives the
        // pixels probed below.
        view.setRowHeight(57.0);
        view.setDeviceModel(&model);
        view.resize(300, 200);
        const QImage image = view.viewport()->grab().toImage();
        const int x = 150;
        EXPECT_EQ(image.pixelColor(x, 0), separator);               // first row: top band
        EXPECT_EQ(image.pixelColor(x, 56), separator);              // bottom band of row 0
        EXPECT_EQ(image.pixelColor(x, 113), separator);             // bottom band of row 1
        EXPECT_NE(image.pixelColor(x, 30), separator);              // inside a row
        // Without indexed row views row 1 also draws a top band, so the line between the rows is
        // two pixels thick, at 56 and 57.
        EXPECT_EQ(image.pixelColor(x, 57) == separator, !indexed);  // row 1's top band
    }
}

// A reload changes rows in place: unchanged rows keep their cells, a changed row takes its new
// texts in the same cells, new rows get cells and rows gone at the end lose theirs.
TEST_F(DeviceTableViewTest, AReloadKeepsTheCellsOfRowsThatStay) {
    DeviceListTableModel model({Column::DeviceInformation, Column::Connect}, [&] { return rows; });
    DeviceTableView view;
    view.setDeviceModel(&model);
    // Widget pointers are kept across the reload because equal texts alone could not tell a reused
    // cell from a rebuilt one.
    QWidget* first = view.cellAt(0, 0);
    QWidget* second = view.cellAt(1, 0);
    QWidget* secondButton = view.cellAt(1, 1);
    rows[1].deviceName = "Annex";
    rows.append(DeviceInformation{"10.0.0.4", "Yard"});
    model.reload();
    EXPECT_EQ(view.cellAt(0, 0), first);
    EXPECT_EQ(view.cellAt(1, 0), second);
    EXPECT_EQ(view.cellAt(1, 1), secondButton);
    EXPECT_EQ(dynamic_cast<DeviceInformationCellView*>(second)->deviceName()->text(), "Annex");
    auto* added = dynamic_cast<DeviceInformationCellView*>(view.cellAt(2, 0));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->deviceIp()->text(), "10.0.0.4");
    QSignalSpy clicked(&view, &DeviceTableView::connectButtonClicked);
    dynamic_cast<ConnectCellView*>(view.cellAt(2, 1))->connectButton()->click();
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.front().front().toInt(), 2);

    // Three rows shrink to one, so two leave at the end in a single reload.
    rows.resize(1);
    model.reload();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(view.cellAt(0, 0), first);
}
