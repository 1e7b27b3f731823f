#pragma once
// An InputInjector that writes down what it is asked to inject, on a desktop of fixed displays
// with a small US-style layout: "key 30 down 1", "button right down 100,100 click 2",
// "move 960,540 drag left", "scroll -3,0", "beep".
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "platform/InputInjector.h"

namespace kavora::test {

// Keys typing one character each, by modifier combination.
class TableKeyboardLayout : public KeyboardLayout {
public:
    using Entries = std::vector<std::pair<std::uint16_t, char16_t>>;
    TableKeyboardLayout(Entries plain, Entries shifted, Entries option = {})
        : plain_(std::move(plain)), shifted_(std::move(shifted)), option_(std::move(option)) {}
    std::vector<std::pair<std::uint16_t, char16_t>> characters(
        std::uint32_t modifiers) const override {
        if (modifiers == 0) return plain_;
        if (modifiers == kShift) return shifted_;
        if (modifiers == kOption) return option_;
        return {};
    }

    // a, b, 1 and Return unshifted; A, B, ! shifted; a second 'a' on a higher key that must
    // lose; 'å' on the third level.
    static std::shared_ptr<TableKeyboardLayout> us() {
        return std::make_shared<TableKeyboardLayout>(
            Entries{{2, u'1'}, {28, u'\r'}, {30, u'a'}, {48, u'b'}, {99, u'a'}},
            Entries{{2, u'!'}, {30, u'A'}, {48, u'B'}}, Entries{{30, u'\u00e5'}});
    }

private:
    Entries plain_, shifted_, option_;
};

class RecordingInjector : public InputInjector {
public:
    struct Desktop {
        QPointF pointer{100, 100};
        QRect main{0, 0, 1920, 1080};
        QList<QRect> displays{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        std::shared_ptr<const KeyboardLayout> layout = TableKeyboardLayout::us();
        QStringList events;
    };
    explicit RecordingInjector(std::shared_ptr<Desktop> desktop) : desktop_(std::move(desktop)) {}

    std::optional<QPointF> pointerLocation() override { return desktop_->pointer; }
    QRect mainDisplayBounds() override { return desktop_->main; }
    QList<QRect> displayBounds() override { return desktop_->displays; }
    void postKey(std::uint16_t keyCode, bool down, std::uint32_t modifiers) override {
        desktop_->events
            << QStringLiteral("key %1 %2 %3").arg(keyCode).arg(down ? "down" : "up").arg(modifiers);
    }
    void postButton(MouseButton button, bool down, QPointF at, int clickState) override {
        desktop_->events << QStringLiteral("button %1 %2 %3 click %4")
                                .arg(name(button), down ? "down" : "up", point(at))
                                .arg(clickState);
    }
    void postMove(QPointF to, std::optional<MouseButton> dragging) override {
        desktop_->pointer = to;
        desktop_->events << QStringLiteral("move %1 drag %2")
                                .arg(point(to), dragging ? name(*dragging) : "none");
    }
    void postScroll(std::int32_t vertical, std::int32_t horizontal) override {
        desktop_->events << QStringLiteral("scroll %1,%2").arg(vertical).arg(horizontal);
    }
    void beep() override { desktop_->events << QStringLiteral("beep"); }
    std::shared_ptr<const KeyboardLayout> keyboardLayout() override { return desktop_->layout; }

private:
    static QString name(MouseButton b) {
        return b == MouseButton::Left ? "left" : b == MouseButton::Right ? "right" : "other";
    }
    static QString point(QPointF p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); }
    std::shared_ptr<Desktop> desktop_;
};

}  // namespace kavora::test
