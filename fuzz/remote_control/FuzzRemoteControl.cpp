// The receiver's remote-control records as the translator turns them into desktop input, through
// an injector that checks what it is asked: every point finite, a relative move kept on a display
// (on the extended display while that is cast), keys that exist with modifiers the layout knows.
// Byte 0 of the input sets the desktop: bit 0 the extended display is cast, bit 1 scrolls are
// blocked, bit 2 the pointer's place is unknown, bit 3 there is no keyboard layout, bit 4 the main
// display is unknown. The rest are the 16-byte records; a record whose time stamp's lowest bit is
// set is dropped unread, as while the cast is paused.
#include <QList>
#include <QPointF>
#include <QRect>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "mirroring/RemoteInputTranslator.h"
#include "platform/InputInjector.h"

namespace {

using kavora::InputInjector;
using kavora::KeyboardLayout;
using kavora::RemoteControlEvent;
using kavora::RemoteInputTranslator;

const QRect kMain(0, 0, 1920, 1080);
const QRect kSecond(1920, -200, 1280, 1024);
const QRect kExtended(3200, 0, 2560, 1600);

// a, b, 1 and Return plain; A, B, ! shifted; å on the third level.
class SmallLayout final : public KeyboardLayout {
public:
    std::vector<std::pair<std::uint16_t, char16_t>> characters(
        std::uint32_t modifiers) const override {
        if (modifiers == 0) return {{2, u'1'}, {28, u'\r'}, {30, u'a'}, {48, u'b'}};
        if (modifiers == kShift) return {{2, u'!'}, {30, u'A'}, {48, u'B'}};
        if (modifiers == kOption) return {{30, u'\u00e5'}};
        return {};
    }
};

bool inside(const QRect& r, QPointF p) {
    return p.x() >= r.x() && p.x() <= r.x() + r.width() - 1 && p.y() >= r.y() &&
           p.y() <= r.y() + r.height() - 1;
}

class CheckingInjector final : public InputInjector {
public:
    explicit CheckingInjector(std::uint8_t desktop)
        : pointerKnown_(!(desktop & 4)),
          mainKnown_(!(desktop & 16)),
          layout_(desktop & 8 ? nullptr : std::make_shared<SmallLayout>()) {}

    std::optional<QPointF> pointerLocation() override {
        if (!pointerKnown_) return std::nullopt;
        return pointer_;
    }
    QRect mainDisplayBounds() override { return mainKnown_ ? kMain : QRect(); }
    QList<QRect> displayBounds() override { return {kMain, kSecond}; }
    void postKey(std::uint16_t keyCode, bool, std::uint32_t modifiers) override {
        if (keyCode == 0xFFFF ||
            (modifiers & ~std::uint32_t(KeyboardLayout::kShift | KeyboardLayout::kOption)))
            __builtin_trap();
    }
    void postButton(MouseButton, bool, QPointF at, int) override { finite(at); }
    void postMove(QPointF to, std::optional<MouseButton>) override {
        finite(to);
        pointer_ = to;
        lastMove_ = to;
    }
    void postScroll(std::int32_t, std::int32_t) override {}
    void beep() override {}
    std::shared_ptr<const KeyboardLayout> keyboardLayout() override { return layout_; }

    // The move the last record posted, if any.
    std::optional<QPointF> takeMove() { return std::exchange(lastMove_, std::nullopt); }

private:
    static void finite(QPointF p) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) __builtin_trap();
    }

    bool pointerKnown_, mainKnown_;
    std::shared_ptr<const KeyboardLayout> layout_;
    QPointF pointer_{100, 100};
    std::optional<QPointF> lastMove_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t desktop = data[0];
    const bool extended = desktop & 1;
    CheckingInjector injector(desktop);
    std::int64_t clock = 0;
    RemoteInputTranslator::Environment env;
    env.extendedDisplayRect = [extended] { return extended ? kExtended : QRect(); };
    env.monotonicMs = [&clock] { return clock += 100; };
    env.toggleKeyboardViewer = [] {};
    env.scrollsBlocked = [desktop] { return (desktop & 2) != 0; };
    RemoteInputTranslator translator(injector, env);
    for (std::size_t at = 1; at + RemoteControlEvent::kSize <= size;
         at += RemoteControlEvent::kSize) {
        const RemoteControlEvent event =
            RemoteControlEvent::fromBytes(reinterpret_cast<const char*>(data + at));
        if (event.tv_nsec & 1) {
            translator.skipEvent();
            continue;
        }
        translator.handleEvent(event);
        const std::optional<QPointF> moved = injector.takeMove();
        if (moved && event.type == RemoteInputTranslator::kRelativeY &&
            !(extended ? inside(kExtended, *moved)
                       : inside(kMain, *moved) || inside(kSecond, *moved)))
            __builtin_trap();
    }
    return 0;
}
