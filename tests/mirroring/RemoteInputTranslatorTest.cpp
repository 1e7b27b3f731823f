// The remote-control records as they become input, through a recording injector: pairing,
// buttons and drags, scrolling, characters over the layout tables, coordinates on the main and
// the extended display, and the keyboard-viewer throttle.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "core/Timings.h"
#include "mirroring/RecordingInjector.h"
#include "mirroring/RemoteInputTranslator.h"

using namespace kavora;

namespace {

// Type and value of one record; feed supplies the time fields.
struct Rec {
    std::uint32_t type;
    std::int32_t value;
};

// A recording desktop and the translator that drives it.
struct Translation {
    // The translator is handed the injector, so injector has to stay declared before translator:
    // members are built in the order of their declaration, whatever the initializer list says.
    Translation(std::shared_ptr<test::RecordingInjector::Desktop> desktop,
                RemoteInputTranslator::Environment env)
        : injector(std::move(desktop)), translator(injector, std::move(env)) {}
    // Only the stamp starts again with each call. What the translator remembers, such as a pending
    // x or a held button, carries over from one feed to the next.
    void feed(std::initializer_list<Rec> records) {
        std::uint32_t stamp = 0;
        for (const Rec& r : records)
            translator.handleEvent(RemoteControlEvent{r.type, r.value, 1700000000, stamp++});
    }
    test::RecordingInjector injector;
    RemoteInputTranslator translator;
};

class RemoteInputTranslatorTest : public ::testing::Test {
protected:
    void SetUp() override { Timings::reset(); }

    // The callbacks read the fixture's members when they are called, so a test can move the clock
    // or set the extended display after making the translator. An empty extended rectangle leaves
    // positions on the main display.
    std::unique_ptr<Translation> make() {
        RemoteInputTranslator::Environment e;
        e.extendedDisplayRect = [this] { return extended; };
        e.monotonicMs = [this] { return now; };
        e.toggleKeyboardViewer = [this] { ++toggles; };
        return std::make_unique<Translation>(desktop, std::move(e));
    }

    std::shared_ptr<test::RecordingInjector::Desktop> desktop =
        std::make_shared<test::RecordingInjector::Desktop>();
    QRect extended;
    std::int64_t now = 5000;
    int toggles = 0;
};

// One run of records and the exact events it must give, nothing more and in this order. An empty
// list means the records must be swallowed without even a beep.
struct RecordCase {
    const char* what;
    // Refers to an array it does not own. That array lives as long as the table because the table
    // is an aggregate initialized in place; giving this struct a constructor would leave the list
    // dangling.
    std::initializer_list<Rec> records;
    // Positions scale by 11000, and 1920 * 5500 / 11000 gives 960. Button values hold the click
    // count in the second byte and the button in the lowest: 0x0201 is button 1, right, with two
    // clicks. Relative moves add to the pointer, so -500 and 2000 from 100,100 would be -400,2100
    // and are clamped to 0,1079, the last row of the main display.
    QStringList events;
};

// Main display 1920 x 1080 at the origin, a second one right of it, the pointer at (100, 100).
const RecordCase kRecordCases[] = {
    {"absolute move to the centre", {{8, 5500}, {9, 5500}}, {"move 960,540 drag none"}},
    {"absolute corner", {{8, 11000}, {9, 11000}}, {"move 1920,1080 drag none"}},
    {"0,0 means where the pointer is", {{8, 0}, {9, 0}}, {"move 100,100 drag none"}},
    {"y without x", {{9, 5500}}, {}},
    {"y after a relative x", {{6, 5}, {9, 5500}}, {}},
    {"relative move", {{6, 10}, {7, -5}}, {"move 110,95 drag none"}},
    {"relative y without x", {{7, 10}}, {}},
    {"relative move onto the second display", {{6, 1900}, {7, 0}}, {"move 2000,100 drag none"}},
    {"relative move off every display is clamped",
     {{6, -500}, {7, 2000}},
     {"move 0,1079 drag none"}},
    {"key down and up", {{2, 0x00}, {1, 0x00}}, {"key 30 down 0", "key 30 up 0"}},
    {"high bits of the key code are ignored", {{2, 0x10031}}, {"key 57 down 0"}},
    {"a key with no PC key", {{2, 0x3F}}, {}},
    {"absolute x right after a key down releases it",
     {{2, 0x0C}, {8, 100}},
     {"key 16 down 0", "key 16 up 0"}},
    {"absolute x after anything else", {{5, 0}, {8, 100}}, {"button left down 100,100 click 0"}},
    {"left click with its click count",
     {{5, 0x0100}, {4, 0x0100}},
     {"button left down 100,100 click 1", "button left up 100,100 click 1"}},
    {"right button, double click", {{5, 0x0201}}, {"button right down 100,100 click 2"}},
    {"any other low byte is the other button",
     {{5, 0x0107}, {4, 0x0107}},
     {"button other down 100,100 click 1", "button other up 100,100 click 1"}},
    {"a held button turns moves into drags until it is released",
     {{5, 0x0100}, {8, 5500}, {9, 5500}, {4, 0x0100}, {6, 1}, {7, 1}},
     {"button left down 100,100 click 1", "move 960,540 drag left",
      "button left up 960,540 click 1", "move 961,541 drag none"}},
    {"left wins over right while both are held",
     {{5, 1}, {5, 0}, {6, 1}, {7, 0}, {4, 0}, {6, 1}, {7, 0}},
     {"button right down 100,100 click 0", "button left down 100,100 click 0",
      "move 101,100 drag left", "button left up 101,100 click 0", "move 102,100 drag right"}},
    {"scroll of nothing", {{10, 0}}, {}},
    {"vertical scroll", {{10, 3}}, {"scroll -3,0"}},
    {"scroll with a horizontal amount before it", {{14, 2}, {10, -3}}, {"scroll 3,-2"}},
    {"horizontal amount alone", {{14, 2}}, {}},
    // -2147483648 turned round does not fit in 32 bits: the most there is the other way.
    {"the most negative amounts",
     {{14, INT32_MIN}, {10, INT32_MIN}},
     {"scroll 2147483647,2147483647"}},
    {"character without shift", {{13, 'a'}}, {"key 30 down 0", "key 30 up 0"}},
    {"A is the A key with shift", {{13, 'A'}}, {"key 30 down 1", "key 30 up 1"}},
    {"third level", {{13, 0xE5}}, {"key 30 down 2", "key 30 up 2"}},
    {"line feed falls back to key 52, the keypad's Enter",
     {{13, '\n'}},
     {"key 96 down 0", "key 96 up 0"}},
    {"not on this layout", {{13, 0x4E00}}, {}},
    {"below the code units", {{13, -1}}, {"beep"}},
    {"above the code units", {{13, 0x10000}}, {"beep"}},
    {"types without an action", {{3, 1}, {11, 1}, {12, 1}, {99, 1}}, {}},
};

}  // namespace

TEST_F(RemoteInputTranslatorTest, RecordsBecomeInput) {
    for (const RecordCase& c : kRecordCases) {
        SCOPED_TRACE(c.what);
        desktop->events.clear();
        // A posted move changes the recorded pointer, so without this the case after the move to
        // the centre would start at 960,540.
        desktop->pointer = QPointF(100, 100);
        // A new translator for each case, so that a button left down or an x without its y cannot
        // reach the next one.
        auto translation = make();
        translation->feed(c.records);
        EXPECT_EQ(desktop->events, c.events);
    }
}

// The clock starts at 5000, where the first request passes. 5200 is refused and 5400 passes, which
// shows that the interval runs from the last posted request: counted from the refused one, only
// 200 ms would have gone by. 5750 is 350 ms after 5400 and refused, 5751 passes.
TEST_F(RemoteInputTranslatorTest, KeyboardViewerRequestsAreThrottled) {
    auto translation = make();
    const auto toggle = [&] { translation->feed({{1, 0xFFC4}}); };
    toggle();
    EXPECT_EQ(toggles, 1);
    now += 200;
    toggle();
    EXPECT_EQ(toggles, 1);  // 200 ms after the last one
    now += 200;
    toggle();
    EXPECT_EQ(toggles, 2);  // 400 ms after the last posted one
    now += 350;
    toggle();
    EXPECT_EQ(toggles, 2);  // exactly the interval is not more than it
    now += 1;
    toggle();
    EXPECT_EQ(toggles, 3);
    EXPECT_TRUE(desktop->events.isEmpty());  // never a key
}

TEST_F(RemoteInputTranslatorTest, TheExtendedDisplayTakesItsOwnCoordinates) {
    // Wider than the second display in the recorded list, which ends at x 3199, so the clamp below
    // tells which rectangle is used.
    extended = QRect(1920, 0, 2560, 1600);
    auto translation = make();
    translation->feed({{8, 5500}, {9, 5500}});
    // 1920 + 2560 * 5500 / 11000 = 3200 and 1600 * 5500 / 11000 = 800.
    EXPECT_EQ(translation->translator.truePoint(), QPointF(3200, 800));
    translation->feed({{5, 0x0100}});           // at the last absolute point
    translation->feed({{8, 0}, {9, 0}});        // no position: truePoint stays
    // 3200 + 100000 is cut to 4479, the last column of the extended display (1920 + 2560 - 1), and
    // 800 - 5 is 795. The earlier button down is still held, which makes both moves drags.
    translation->feed({{6, 100000}, {7, -5}});  // deltas stay on that display
    EXPECT_EQ(desktop->events,
              (QStringList{"move 3200,800 drag none", "button left down 3200,800 click 1",
                           "move 3200,800 drag left", "move 4479,795 drag left"}));
    // Relative moves update truePoint as well, to the clamped position and not to the sum.
    EXPECT_EQ(translation->translator.truePoint(), QPointF(4479, 795));
}

// A translator that has already typed from one layout must notice that the desktop has another.
TEST_F(RemoteInputTranslatorTest, TablesFollowTheLayout) {
    auto translation = make();
    translation->feed({{13, 'b'}});
    using Entries = test::TableKeyboardLayout::Entries;
    // The new layout has nothing under shift, so 'B' must give no event; an entry left over from
    // the first layout would type key 48. Its line feed sits on key 28, so the fallback to the
    // keypad's Enter must not be used either.
    desktop->layout = std::make_shared<test::TableKeyboardLayout>(  // 'b' moved, no line feed
        Entries{{45, u'b'}, {28, u'\n'}}, Entries{});
    translation->feed({{13, 'b'}, {13, 'B'}, {13, '\n'}});
    // Without a layout the character is dropped; the table of the previous layout must not answer
    // for it.
    desktop->layout = nullptr;
    translation->feed({{13, 'b'}});
    EXPECT_EQ(desktop->events, (QStringList{"key 48 down 0", "key 48 up 0", "key 45 down 0",
                                            "key 45 up 0", "key 28 down 0", "key 28 up 0"}));
}

// Each field takes four bytes with the highest first, 16 bytes in all. The four fields have
// different values, so swapped fields or bytes would show in the hex string.
TEST(RemoteControlEvent, RecordsRoundTripInNetworkOrder) {
    const QByteArray bytes = RemoteControlEvent{5, 0x0201, 0x01020304, 0x05060708}.toBytes();
    EXPECT_EQ(bytes.toHex(),
              "000000050000020101020304"
              "05060708");
    const RemoteControlEvent back = RemoteControlEvent::fromBytes(bytes.constData());
    EXPECT_EQ(back.type, 5u);
    EXPECT_EQ(back.value, 0x0201);
    // fromBytes gets a bare pointer without a length, so the buffer must hold a full record. All
    // bits set must read as -1: value is signed, and scrolls and relative moves depend on that.
    const RemoteControlEvent negative =
        RemoteControlEvent::fromBytes(QByteArray::fromHex("0000000affffffff0000000000000000"));
    EXPECT_EQ(negative.value, -1);
}
