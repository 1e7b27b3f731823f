/*
 * Checks the small input controls by sending them mouse and key events and reading what they
 * report. RecordingOperator stands in for the screens behind text fields and gear buttons and
 * notes each call as a string, so routing by identifier can be compared as a list. Tests that
 * depend on position, focus or stacking put the control in a test::Host window; the others send
 * events to the control or call its functions directly. Geometry checks work on plain rectangles
 * and paths, and one looks at rendered pixels.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <chrono>

#include "WidgetTestUtil.h"
#include "core/Timings.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"
#include "widgets/ButtonExpand.h"
#include "widgets/CustomTextFieldCell.h"
#include "widgets/IgnoreMouseView.h"
#include "widgets/LLCustomBtn.h"
#include "widgets/TextFieldExpand.h"
#include "widgets/VerticalTextFieldCell.h"

using namespace kavora;

namespace {

// Records which operation was called, with its key code.
struct RecordingOperator : TextFieldExpandOperator, ButtonExpandOperator {
    // One list for both interfaces, with the target as prefix, so a report sent to the wrong place
    // shows up as an unexpected entry.
    std::vector<std::string> calls;
    std::vector<QPointF> clickPositions;
    // Filled along with clickPositions, so index 0 of both belongs to the first reported click.
    std::vector<std::chrono::steady_clock::time_point> clickTimes;
    void show_becomeFirstResponderOperator() override { calls.push_back("show_focus"); }
    void show_TextFieldMouseDownOperator(const QMouseEvent& e) override {
        calls.push_back("show_mouseDown");
        clickPositions.push_back(e.position());
        clickTimes.push_back(std::chrono::steady_clock::now());
    }
    void show_EnterKeyIsUpOperator(std::uint16_t code) override {
        calls.push_back("show_enter" + std::to_string(code));
    }
    void show_resignFirstResponderOperator() override { calls.push_back("show_resign"); }
    void search_becomeFirstResponderOperator() override { calls.push_back("search_focus"); }
    void search_EnterKeyIsUpOperator(std::uint16_t code) override {
        calls.push_back("search_enter" + std::to_string(code));
    }
    void modifyDeviceName_EnterKeyIsUpOperator(std::uint16_t code) override {
        calls.push_back("name_enter" + std::to_string(code));
    }
    void enterPin_EnterKeyIsUpOperator(std::uint16_t code) override {
        calls.push_back("pin_enter" + std::to_string(code));
    }
    void showView_buttonExpand_mouseDownOperator(const QMouseEvent&) override {
        calls.push_back("showView_gear");
    }
    void castView_buttonExpand_mouseDownOperator(const QMouseEvent&) override {
        calls.push_back("castView_gear");
    }
};

}  // namespace

TEST(TextFieldExpand, ReturnIsRoutedByIdentifierAndTheKeypadEnterIsNot) {
    // The expected calls and log line for one identifier. The last case, "ownField", expects no
    // call at all but an error in the log.
    struct Case {
        const char* identifier;
        std::vector<std::string> calls;
        const char* log;
    };
    const Case cases[] = {
        {kShowDeviceIpOrPinEdit, {"show_enter36"}, "-- showDeviceIpOrPinEdit enterKeyUp"},
        {kSearchDeviceIpOrPinEdit, {"search_enter36"}, "-- searchDeviceIpOrPinEdit enterKeyUp"},
        {kModifyDeviceNameEdit, {"name_enter36"}, "-- modifyDeviceNameEdit enterKeyUp"},
        {kEnterIpNameEdit, {"pin_enter36"}, "-- enterIpNameEdit enterKeyUp"},
        {"ownField", {}, "-- NSTextField enterKeyUp with identifer error --"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        RecordingOperator op;
        test::LogCapture log;
        TextFieldExpand field;
        field.setIdentifier(QString::fromLatin1(c.identifier));
        field.setTextFieldExpandDelegate(&op);
        // Qt has separate keys for the two: Key_Enter is the one on the keypad, Key_Return the
        // main one. Only releases are sent, as the report is tied to the key going up.
        QTest::keyRelease(&field, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyRelease(&field, Qt::Key_A);
        EXPECT_TRUE(op.calls.empty()) << "keypad Enter and other keys report nothing";
        QTest::keyRelease(&field, Qt::Key_Return);
        // Return is reported with key code 36, which the operator appends to the name of the call.
        EXPECT_EQ(op.calls, c.calls);
        EXPECT_TRUE(log.lines().contains(c.log));
    }
}

TEST(TextFieldExpand, KeepsNormalEditing) {
    RecordingOperator op;
    TextFieldExpand field;
    field.setIdentifier(QString::fromLatin1(kEnterIpNameEdit));
    field.setTextFieldExpandDelegate(&op);
    QTest::keyClicks(&field, "10.0.0.7");
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClicks(&field, "1");
    QTest::keyClick(&field, Qt::Key_Home);
    QTest::keyClick(&field, Qt::Key_Delete);
    EXPECT_EQ(field.text(), "0.0.0.1");
    QTest::keyClick(&field, Qt::Key_Return);  // press and release
    // One entry for a full press and release shows that the press is not reported as well.
    EXPECT_EQ(op.calls, std::vector<std::string>{"pin_enter36"});
    EXPECT_EQ(field.text(), "0.0.0.1");
}

TEST(TextFieldExpand, AClickIsReportedLaterWithItsEventAndFocusChangesAtOnce) {
    Timings::current().textFieldMouseDown = 30;
    RecordingOperator op;
    test::Host host;
    auto* field = new TextFieldExpand(host.widget());
    auto* other = new QLineEdit(host.widget());
    field->setGeometry(10, 10, 200, 30);
    other->setGeometry(10, 60, 200, 30);
    field->show();
    other->show();
    field->setIdentifier(QString::fromLatin1(kShowDeviceIpOrPinEdit));
    field->setTextFieldExpandDelegate(&op);
    field->setText("abc");
    host.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.widget()));

    // The focus is moved away first so that the click has to bring it back; clearing the list
    // drops the reports from the window's activation and from this setup.
    other->setFocus();
    op.calls.clear();
    const auto pressed = std::chrono::steady_clock::now();
    // Point (5, 15) of the field is (15, 25) in the host, as the field starts at (10, 10).
    host.click(field->mapTo(host.widget(), QPoint(5, 15)));
    ASSERT_FALSE(op.calls.empty());
    EXPECT_EQ(op.calls.front(), "show_focus");  // at once; the click comes later
    ASSERT_TRUE(test::waitUntil([&] { return op.calls.size() == 2; }));
    EXPECT_EQ(op.calls.back(), "show_mouseDown");
    // The start time was taken before the click, so the measured span covers the whole 30 ms delay
    // and may be longer, but not shorter.
    EXPECT_GE(op.clickTimes.at(0) - pressed, std::chrono::milliseconds(30));
    // The position is still the one in the field's own coordinates, although the report comes
    // after the original event was handled.
    EXPECT_EQ(op.clickPositions.at(0), QPointF(5, 15));
    // setText() had left the cursor at the end, position 3, so 0 proves that the press also
    // reached the line edit's normal handling.
    EXPECT_EQ(field->cursorPosition(), 0) << "the field placed its cursor itself";

    other->setFocus();
    EXPECT_EQ(op.calls.back(), "show_resign");
    Timings::reset();
}

TEST(TextFieldExpand, AMissingOperationIsSkippedAndAFieldOfItsOwnLogsTheErrors) {
    // Overrides nothing, so the interface's own default implementations are what the field calls.
    struct EmptyOperator : TextFieldExpandOperator {
    } empty;
    TextFieldExpand field;
    field.setIdentifier(QString::fromLatin1(kSearchDeviceIpOrPinEdit));
    field.setTextFieldExpandDelegate(&empty);
    QTest::keyRelease(&field, Qt::Key_Return);  // nothing to call, nothing breaks

    test::LogCapture log;
    TextFieldExpand own;
    own.setIdentifier("ownField");
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // Called directly rather than through a click, so the log can be read at once without waiting
    // for the mouse-down delay. This field has no delegate; the unknown identifier alone leads to
    // the message.
    own.packMouseDownEvent(click);
    EXPECT_TRUE(log.lines().contains("-- NSTextField mouseDown with identifer error --"));
}

TEST(ButtonExpand, FirstPressIsRoutedBeforeAnyEntryLaterOnesOnlyWithThePointerInside) {
    RecordingOperator op;
    test::Host host;
    auto* gear = new ButtonExpand(host.widget());
    gear->setIdentifier(QString::fromLatin1(kCastViewSetButton));
    gear->setButtonExpandDelegate(&op);
    gear->setGeometry(10, 10, 32, 32);
    gear->show();
    // Sends the press straight to the button, with no move or enter event ahead of it, which a
    // click through the host would not guarantee.
    auto pressDirect = [&] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(gear, &press);
    };
    pressDirect();  // no entry seen yet: routed
    EXPECT_EQ(op.calls, std::vector<std::string>{"castView_gear"});
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(gear, &leave);
    pressDirect();  // the pointer left: nothing
    EXPECT_EQ(op.calls.size(), 1u);
    // Moving the pointer onto the button makes it count as inside again. The total of 2 is the
    // first direct press plus this one; the press after the leave event added nothing, and neither
    // does the release.
    host.moveTo(test::centreOf(gear));
    host.press(test::centreOf(gear));
    host.release(test::centreOf(gear));
    EXPECT_EQ(op.calls.size(), 2u);
}

TEST(ButtonExpand, OtherIdentifiersClickAsUsual) {
    RecordingOperator op;
    test::Host host;
    auto* connect = new ButtonExpand(host.widget());
    // This identifier has no route to the operator, so the press must go through to the ordinary
    // button and end in clicked().
    connect->setIdentifier("showConnectButton");
    connect->setButtonExpandDelegate(&op);
    connect->setGeometry(10, 10, 80, 32);
    connect->show();
    QSignalSpy clicked(connect, &ButtonExpand::clicked);
    host.click(test::centreOf(connect));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(op.calls.empty());
}

TEST(IgnoreMouseView, ClicksOverTheContentReachNothingBelowAndItFollowsTheContentSize) {
    test::Host host;
    auto* button = new ButtonExpand(host.widget());
    button->setGeometry(10, 10, 100, 40);
    button->show();
    QSignalSpy clicked(button, &ButtonExpand::clicked);
    // Created after the button, so it lies above it among the host's children and receives the
    // click first.
    auto* blocker = new IgnoreMouseView(host.widget());
    blocker->show();
    EXPECT_EQ(blocker->geometry(), host.widget()->rect());
    host.click(test::centreOf(button));
    EXPECT_EQ(clicked.count(), 0);
    host.widget()->resize(600, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(blocker->size(), QSize(600, 500));
    // Clicking the same spot with the blocker hidden shows that the button worked all along and
    // that the earlier count of 0 was the blocker's doing.
    blocker->hide();
    host.click(test::centreOf(button));
    EXPECT_EQ(clicked.count(), 1);
}

TEST(LLCustomBtn, DefaultsCentringAndAReleaseOutsideTheBounds) {
    test::Host host;
    auto* link = new LLCustomBtn(host.widget());
    link->setGeometry(10, 10, 200, 40);
    link->show();
    // Read before any setter is called, so these are the values a new button starts with.
    const LLCustomBtn::Look untitled = link->currentLook();
    EXPECT_EQ(untitled.title, QString::fromUtf8("按钮"));
    EXPECT_EQ(untitled.font.pixelSize(), 17);
    EXPECT_EQ(untitled.titleColor, QColor(Qt::black));

    link->setDefaultTitle("Enter again");
    link->setSelectedTitleColor(Qt::red);
    link->setTextAlignment(LLCustomBtn::kCentered);
    link->setTextUnderLineStyle(LLCustomBtn::kUnderline);
    const QRectF title = link->titleRect();
    // The centre of the 200 by 40 button is (100, 20) in its own coordinates; half a pixel is
    // allowed for rounding of the text size.
    EXPECT_NEAR(title.center().x(), 100, 0.5);
    EXPECT_NEAR(title.center().y(), 20, 0.5);

    // The underline is drawn in the title's colour just below the text.
    link->setDefaultTitleColor(QColor(0, 0, 255));
    const QImage picture = link->grab().toImage();
    // The exact row depends on the font, so seven rows are searched, from 3 above to 3 below this
    // one, in the column through the title's centre. The limit on red matters because a white
    // pixel has full blue too.
    const int underlineY = int(title.bottom()) - 2;
    bool blueBelow = false;
    for (int y = underlineY - 3; y <= underlineY + 3 && !blueBelow; ++y)
        blueBelow = picture.pixelColor(int(title.center().x()), y).blue() > 200 &&
                    picture.pixelColor(int(title.center().x()), y).red() < 60;
    EXPECT_TRUE(blueBelow);

    QSignalSpy clicked(link, &LLCustomBtn::clicked);
    host.moveTo(test::centreOf(link));
    host.press(test::centreOf(link));
    EXPECT_TRUE(link->mouseDown());
    EXPECT_EQ(link->currentLook().titleColor, QColor(Qt::red));  // the pressed look
    // The button covers x 10 to 210 and y 10 to 50 of the host, so this point is well outside. The
    // press is dropped without a click, yet the pressed state has to end.
    host.release(QPoint(300, 200));
    EXPECT_FALSE(link->mouseDown()) << "the normal look is drawn again";
    EXPECT_EQ(clicked.count(), 0);
    host.click(test::centreOf(link));
    EXPECT_EQ(clicked.count(), 1);
}

TEST(LLCustomBtn, CornerMasksRoundOnlyTheirCorners) {
    const QRectF bounds(0, 0, 100, 40);
    // -1 has all bits set and so selects all corners; 0 selects none and gives a plain rectangle.
    const QPainterPath all = LLCustomBtn::backgroundPath(bounds, 10, -1);
    const QPainterPath topRight = LLCustomBtn::backgroundPath(bounds, 10, LLCustomBtn::kTopRight);
    const QPainterPath none = LLCustomBtn::backgroundPath(bounds, 10, 0);
    // With radius 10 the corner's arc is centred on (10, 10). The point (0.5, 0.5) is about 13.4
    // away from it, so rounding cuts it off, while a square corner keeps it.
    EXPECT_FALSE(all.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(none.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(topRight.contains(QPointF(0.5, 0.5)));
    EXPECT_FALSE(topRight.contains(QPointF(99.5, 0.5)));
    // The bottom right corner is not in the mask and must stay square.
    EXPECT_TRUE(topRight.contains(QPointF(99.5, 39.5)));
}

TEST(TextFieldCells, VerticalCentring) {
    QFont font;
    font.setPixelSize(14);
    const QFontMetricsF metrics(font);
    const QRectF frame(0, 0, 200, 40);
    // 20 is half the frame's height. With an ascent of 13 and a descent of 3, dy is 20 - 10 = 10,
    // and the frame shrinks to y 10 to 30. Taking dy off the bottom as well keeps the result
    // centred in the frame.
    const double dy = std::floor(20 - (metrics.ascent() - metrics.descent()));
    EXPECT_EQ(CustomTextFieldCell::adjustedFrameToVerticallyCenterText(frame, font),
              frame.adjusted(0, dy, 0, -dy));

    VerticalTextFieldCell cell;
    cell.setFont(font);
    cell.resize(200, 60);
    cell.setText("Room 1");
    // Half of the 60 pixel height is 30, where the title's middle has to be; the height check
    // rules out a cell that just returns the full bounds.
    const QRectF title = cell.titleRectForBounds(QRectF(0, 0, 200, 60));
    EXPECT_NEAR(title.center().y(), 30, 0.5);
    EXPECT_LT(title.height(), 60);
    cell.setText({});
    // Without text there is nothing to centre, and the rectangle collapses to height 0.
    EXPECT_EQ(cell.titleRectForBounds(QRectF(0, 0, 200, 60)).height(), 0);
}
