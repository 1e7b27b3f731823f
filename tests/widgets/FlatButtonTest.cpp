/*
 * Checks a push button at three levels: where it places its image and title, how it answers the
 * pointer, and how its colours animate. The placement checks mostly call static functions with
 * fixed sizes, so they need no window, while the press checks drive two adjacent buttons inside a
 * host widget and count clicks with signal spies. A press counts only after the pointer has
 * entered the button, so the press tests move the pointer in before pressing. The colour checks
 * compare the colour a button is heading for with the one it displays, and count the animation
 * objects among its children.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QVariantAnimation>

#include "WidgetTestUtil.h"
#include "support/TestUtil.h"
#include "widgets/FlatButton.h"

using namespace kavora;

namespace {

// A button of 200 x 60 with a 20 x 10 image and a 50 x 16 title, 4 apart.
const QSizeF kButton(200, 60), kImage(20, 10), kTitle(50, 16);
constexpr double kSpacing = 4;

// One row of the placement table, holding the expected top-left corners inside the 200 x 60
// button. A part that the position does not show is expected at {0, 0}.
struct PlacementCase {
    int position;
    bool hugging;
    QPointF image;
    QPointF title;
};
const PlacementCase kPlacements[] = {
    {FlatButton::kNoImage, false, {0, 0}, {75, 22}},
    {FlatButton::kNoImage, true, {0, 0}, {75, 22}},
    {FlatButton::kImageOnly, false, {90, 25}, {0, 0}},
    {FlatButton::kImageOverlaps, true, {90, 25}, {75, 22}},
    {FlatButton::kImageLeft, true, {61, 25}, {89, 22}},  // (200-20-50)/2-4, (200+20-50)/2+4
    {FlatButton::kImageLeft, false, {4, 25}, {146, 22}},
    {FlatButton::kImageLeading, true, {61, 25}, {89, 22}},
    {FlatButton::kImageRight, true, {119, 25}, {61, 22}},
    {FlatButton::kImageRight, false, {176, 25}, {4, 22}},
    {FlatButton::kImageTrailing, false, {176, 25}, {4, 22}},
    {FlatButton::kImageBelow, true, {90, 37}, {75, 13}},  // (60-10+16)/2+4, (60-10-16)/2-4
    {FlatButton::kImageBelow, false, {90, 46}, {75, 4}},
    {FlatButton::kImageAbove, true, {90, 13}, {75, 31}},  // (60-10-16)/2-4, (60+10-16)/2+4
    {FlatButton::kImageAbove, false, {90, 4}, {75, 40}},
    {42, true, {0, 0}, {0, 0}},  // unknown positions place at the origin
};

// Members are initialised in the order they are declared, so the host must come before the buttons
// that take its widget as parent, and the button before the spy that connects to it.
struct PressFixture : ::testing::Test {
    test::Host host;
    FlatButton* button = new FlatButton(QStringLiteral("Cast"), host.widget());
    FlatButton* neighbour = new FlatButton(QStringLiteral("Preview"), host.widget());
    QSignalSpy clicks{button, &FlatButton::clicked};
    QPoint inside, outside, onNeighbour;

    void SetUp() override {
        // This button covers x 20 to 139 and y 20 to 59, and the neighbour starts at x 140. The
        // outside point at (30, 200) therefore lies below both of them.
        button->setGeometry(20, 20, 120, 40);
        neighbour->setGeometry(140, 20, 120, 40);  // adjacent: no gap between the two
        button->show();
        neighbour->show();
        inside = test::centreOf(button);
        outside = QPoint(30, 200);
        onNeighbour = test::centreOf(neighbour);
    }
};

}  // namespace

// Without hugging, the parts go to opposite edges, one spacing in: for an image on the left, 4 and
// 200-50-4 = 146. With hugging, image and title are centred as a pair and each is then pushed 4
// outwards, so the gap between them is twice the spacing: the image spans 61 to 81 and the title
// starts at 89. Leading is expected to match left, and trailing to match right.
TEST(FlatButtonPlacement, OriginsByImagePositionAndHugging) {
    for (const auto& c : kPlacements) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " hugging " << c.hugging);
        EXPECT_EQ(FlatButton::imageOrigin(c.position, c.hugging, kButton, kImage, kTitle, kSpacing),
                  c.image);
        EXPECT_EQ(FlatButton::titleOrigin(c.position, c.hugging, kButton, kImage, kTitle, kSpacing),
                  c.title);
    }
}

// The odd sizes keep the centred image on whole pixels: (121-15)/2 = 53 and (41-15)/2 = 13. The
// title's size is rounded up so that no fraction of the text is cut off, but its x comes from the
// width before rounding up. A measured width of 50.4 would give a frame 51 wide at x = round(35.3)
// = 35.
TEST(FlatButtonPlacement, FramesAreRoundedAndTheTitleSizeCeiled) {
    FlatButton button(QStringLiteral("Connect"));
    button.resize(121, 41);
    QImage image(15, 15, QImage::Format_ARGB32);
    image.fill(Qt::black);
    button.setImage(image);
    button.setImagePosition(FlatButton::kImageOnly);
    EXPECT_EQ(button.imageRect(), QRect(53, 13, 15, 15));  // round(53.0), round(13.0)
    EXPECT_TRUE(button.titleRect().isNull());              // image only: no title
    button.setImagePosition(FlatButton::kNoImage);
    EXPECT_TRUE(button.imageRect().isNull());
    const QRect title = button.titleRect();
    const QSizeF measured = QFontMetricsF(button.font()).size(0, QStringLiteral("Connect"));
    EXPECT_EQ(title.size(),
              QSize(int(std::ceil(measured.width())), int(std::ceil(measured.height()))));
    EXPECT_EQ(title.x(), int(std::round((121 - measured.width()) / 2)));
}

// Leaving the button while it is pressed cancels the press for good: coming back before the
// release does not revive it, and a toggle button returns to the state it had. A release outside
// cancels as well, even when no move came before it.
TEST_F(PressFixture, MomentaryAndToggleButtonsByPressLeaveAndRelease) {
    struct Case {
        const char* what;
        bool momentary;
        std::vector<QPoint> pressMoveRelease;  // press at [0], moves, release at the last
        int clicks;
        int stateAfter;
    };
    const Case cases[] = {
        {"momentary click", true, {inside, inside}, 1, FlatButton::kOff},
        {"toggle click turns on", false, {inside, inside}, 1, FlatButton::kOn},
        {"momentary: leave while pressed cancels",
         true,
         {inside, outside, outside},
         0,
         FlatButton::kOff},
        {"toggle: leave while pressed cancels",
         false,
         {inside, outside, outside},
         0,
         FlatButton::kOff},
        {"leave and come back: still cancelled",
         false,
         {inside, outside, inside, inside},
         0,
         FlatButton::kOff},
        {"release outside without a move", true, {inside, outside}, 0, FlatButton::kOff},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one button, so each starts by undoing what the last one left, such as
        // the on state after the toggle click. The spy is cleared after these steps so that it
        // counts only the clicks of the case itself.
        button->setMomentary(c.momentary);
        button->setState(FlatButton::kOff);
        host.moveTo(outside);
        clicks.clear();
        // Coming from outside gives the button a new entry, without which it would ignore the
        // press that follows.
        host.moveTo(c.pressMoveRelease.front());
        host.press(c.pressMoveRelease.front());
        // The highlight shows for momentary and toggle buttons alike. Whether it stays is decided
        // at the release.
        EXPECT_EQ(button->state(), FlatButton::kOn) << "a press shows the highlight";
        // Visits only the points between the first and the last. With two points the loop does not
        // run, so the release comes with no move before it; with four, the pointer moves to [1]
        // and [2] and is released at [3].
        for (size_t i = 1; i + 1 < c.pressMoveRelease.size(); ++i)
            host.moveTo(c.pressMoveRelease[i]);
        host.release(c.pressMoveRelease.back());
        EXPECT_EQ(clicks.count(), c.clicks);
        EXPECT_EQ(button->state(), c.stateAfter);
        EXPECT_FALSE(button->isPressInProgress());
    }
}

// The signal's argument carries the state after the click, true for on and false for off. The
// counts are asserted rather than expected, because reading a spy entry that does not exist would
// be out of range.
TEST_F(PressFixture, ToggleButtonSendsItsActionOnEveryClickAndTurnsOffOnTheSecond) {
    host.click(inside);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toBool(), true);
    EXPECT_EQ(button->state(), FlatButton::kOn);
    host.click(inside);
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks.at(1).at(0).toBool(), false);
    EXPECT_EQ(button->state(), FlatButton::kOff);
}

TEST_F(PressFixture, PressWithoutThePointerHavingEnteredDoesNothing) {
    // Straight to the widget, with no entry before it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10),
                      button->mapToGlobal(QPointF(10, 10)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10),
                        button->mapToGlobal(QPointF(10, 10)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers at once and goes past the window's own pointer handling, which would have
    // produced the entry. The results can therefore be checked straight away.
    QCoreApplication::sendEvent(button, &press);
    QCoreApplication::sendEvent(button, &release);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(button->state(), FlatButton::kOff);
}

// The buttons share an edge, so the pointer goes from one to the other with no empty space
// between. One move has to end the first button's inside state and begin the neighbour's, or the
// neighbour would ignore the press.
TEST_F(PressFixture, PointerInsideIsPerButtonSoAMoveToTheNeighbourNeverLosesItsClick) {
    QSignalSpy neighbourClicks(neighbour, &FlatButton::clicked);
    host.moveTo(inside);
    EXPECT_TRUE(button->isPointerInside());
    host.moveTo(onNeighbour);
    EXPECT_FALSE(button->isPointerInside());
    EXPECT_TRUE(neighbour->isPointerInside());
    host.press(onNeighbour);
    host.release(onNeighbour);
    EXPECT_EQ(neighbourClicks.count(), 1);
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(PressFixture, DisabledButtonLetsTheClickThroughToTheWidgetBehind) {
    // A second button lying exactly under the first, created first so the first is on top.
    neighbour->setGeometry(button->geometry());
    // Siblings stack in the order they are created, the later one on top, so it is raise() that
    // puts this button above the neighbour.
    button->raise();
    QSignalSpy behindClicks(neighbour, &FlatButton::clicked);
    button->setEnabled(false);
    host.click(inside);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(behindClicks.count(), 1);
    EXPECT_EQ(button->state(), FlatButton::kOff);

    // Enabled again, the button takes the click itself and the count behind it stays at 1. The
    // pointer goes outside first so that the click begins with a fresh entry.
    button->setEnabled(true);
    host.moveTo(outside);
    host.click(inside);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(behindClicks.count(), 1);
}

// The identifier alone switches this on. The normal and highlight borders both turn red, so the
// border looks the same whether the button is on or off, and leaving brings the grey back.
TEST_F(PressFixture, ConnectButtonsShowARedBorderWhileThePointerIsOver) {
    button->setIdentifier(QStringLiteral("connectButton"));
    host.moveTo(inside);
    EXPECT_EQ(button->normalColor(FlatButton::kBorder), QColor(220, 75, 70, 217));
    EXPECT_EQ(button->highlightColor(FlatButton::kBorder), QColor(220, 75, 70, 217));
    host.moveTo(outside);
    EXPECT_EQ(button->normalColor(FlatButton::kBorder), QColor(159, 159, 159, 217));
}

TEST(FlatButtonColours, NoAnimationObjectWhenTheColourDoesNotChange) {
    FlatButton button(QStringLiteral("Cast"));
    button.setOnAnimateDuration(30);  // long enough to be still running when looked at
    button.setOffAnimateDuration(30);
    button.setBackgroundNormalColor(QColor(0x2f, 0x7c, 0xf6));  // red to blue: animated
    EXPECT_EQ(button.runningAnimationCount(), 1);
    EXPECT_EQ(button.findChildren<QVariantAnimation*>().size(), 1);
    EXPECT_EQ(button.targetColor(FlatButton::kBackground), QColor(0x2f, 0x7c, 0xf6));

    button.removeAllAnimations();  // the colours jump to where they were going
    // An object waiting for a deferred delete would still be found among the children, so a count
    // of zero here means the animation is detached or destroyed at once.
    EXPECT_EQ(button.findChildren<QVariantAnimation*>().size(), 0);
    EXPECT_EQ(button.displayedColor(FlatButton::kBackground), QColor(0x2f, 0x7c, 0xf6));

    button.setBackgroundNormalColor(QColor(0x2f, 0x7c, 0xf6));  // the same again
    button.setState(FlatButton::kOff);                          // the same state again
    button.setMomentary(true);                                  // no colour involved
    EXPECT_EQ(button.findChildren<QVariantAnimation*>().size(), 0);
    EXPECT_EQ(button.runningAnimationCount(), 0);

    button.setTitleNormalColor(Qt::white);  // one more colour changes: one animation
    EXPECT_EQ(button.findChildren<QVariantAnimation*>().size(), 1);
}

// The target colour changes as soon as the state does, while the displayed colour catches up when
// the animation ends.
TEST(FlatButtonColours, StateSelectsTheColourSetAndAnimationsEndOnTheTarget) {
    FlatButton button(QStringLiteral("Cast"));
    button.setOnAnimateDuration(0.02);
    button.setBackgroundNormalColor(Qt::white);
    button.setBackgroundHighlightColor(Qt::blue);
    // Finishes whatever the two colour setters started, so that the wait below concerns only the
    // change of state.
    button.removeAllAnimations();
    button.setState(FlatButton::kOn);
    EXPECT_EQ(button.targetColor(FlatButton::kBackground), QColor(Qt::blue));
    EXPECT_TRUE(test::waitUntil([&] { return button.runningAnimationCount() == 0; }));
    EXPECT_EQ(button.displayedColor(FlatButton::kBackground), QColor(Qt::blue));
    button.setState(-1);  // mixed counts as off
    EXPECT_EQ(button.displayedColor(FlatButton::kBackground), QColor(Qt::white));  // no off time
}
