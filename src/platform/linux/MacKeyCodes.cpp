/*
 * Translates Mac virtual key codes to Linux input event codes through a 128-entry table filled at
 * compile time. The lookup function is the one way to the table, and it turns both a code past the
 * end and an empty slot into nullopt, so callers never see the table's zero marker. Nothing
 * changes at run time, so calls need no order or locking.
 */
#include "platform/MacKeyCodes.h"

#include <linux/input-event-codes.h>

#include <array>

namespace kavora {
namespace {

// Zero is KEY_RESERVED in the Linux header, which stands for no key, and it is also what an
// unassigned slot holds.
constexpr std::uint16_t kNone = 0;

// Indexed by the virtual key code (0x00 - 0x7F).
constexpr std::array<std::uint16_t, 128> kTable = [] {
    // The braces zero all slots, so codes without a line below, such as 0x42 or 0x6C, read as
    // kNone.
    std::array<std::uint16_t, 128> t{};
    t[0x00] = KEY_A;
    t[0x01] = KEY_S;
    t[0x02] = KEY_D;
    t[0x03] = KEY_F;
    t[0x04] = KEY_H;
    t[0x05] = KEY_G;
    t[0x06] = KEY_Z;
    t[0x07] = KEY_X;
    t[0x08] = KEY_C;
    t[0x09] = KEY_V;
    t[0x0A] = KEY_102ND;  // the ISO key left of Z ("section" on the original layout)
    t[0x0B] = KEY_B;
    t[0x0C] = KEY_Q;
    t[0x0D] = KEY_W;
    t[0x0E] = KEY_E;
    t[0x0F] = KEY_R;
    t[0x10] = KEY_Y;
    t[0x11] = KEY_T;
    t[0x12] = KEY_1;
    t[0x13] = KEY_2;
    t[0x14] = KEY_3;
    t[0x15] = KEY_4;
    // 6 comes before 5 here: the Mac codes don't follow digit order, so these lines cannot be
    // replaced by counting up.
    t[0x16] = KEY_6;
    t[0x17] = KEY_5;
    t[0x18] = KEY_EQUAL;
    t[0x19] = KEY_9;
    t[0x1A] = KEY_7;
    t[0x1B] = KEY_MINUS;
    t[0x1C] = KEY_8;
    t[0x1D] = KEY_0;
    t[0x1E] = KEY_RIGHTBRACE;
    t[0x1F] = KEY_O;
    t[0x20] = KEY_U;
    t[0x21] = KEY_LEFTBRACE;
    t[0x22] = KEY_I;
    t[0x23] = KEY_P;
    t[0x24] = KEY_ENTER;
    t[0x25] = KEY_L;
    t[0x26] = KEY_J;
    t[0x27] = KEY_APOSTROPHE;
    t[0x28] = KEY_K;
    t[0x29] = KEY_SEMICOLON;
    t[0x2A] = KEY_BACKSLASH;
    t[0x2B] = KEY_COMMA;
    t[0x2C] = KEY_SLASH;
    t[0x2D] = KEY_N;
    t[0x2E] = KEY_M;
    t[0x2F] = KEY_DOT;
    t[0x30] = KEY_TAB;
    t[0x31] = KEY_SPACE;
    t[0x32] = KEY_GRAVE;
    t[0x33] = KEY_BACKSPACE;
    t[0x34] = KEY_KPENTER;  // the Enter key of small keyboards
    t[0x35] = KEY_ESC;
    // Right comes before left for this pair, while Shift, Alt and Ctrl below have left first.
    t[0x36] = KEY_RIGHTMETA;
    t[0x37] = KEY_LEFTMETA;
    t[0x38] = KEY_LEFTSHIFT;
    t[0x39] = KEY_CAPSLOCK;
    t[0x3A] = KEY_LEFTALT;
    t[0x3B] = KEY_LEFTCTRL;
    t[0x3C] = KEY_RIGHTSHIFT;
    t[0x3D] = KEY_RIGHTALT;
    t[0x3E] = KEY_RIGHTCTRL;
    t[0x3F] = kNone;  // the function modifier never reaches the system
    t[0x40] = KEY_F17;
    t[0x41] = KEY_KPDOT;
    t[0x43] = KEY_KPASTERISK;
    t[0x45] = KEY_KPPLUS;
    t[0x47] = KEY_NUMLOCK;  // "clear" sits where a PC keypad has Num Lock
    t[0x48] = KEY_VOLUMEUP;
    t[0x49] = KEY_VOLUMEDOWN;
    t[0x4A] = KEY_MUTE;
    t[0x4B] = KEY_KPSLASH;
    // Same target as 0x34, so the table cannot be inverted into a one-to-one map.
    t[0x4C] = KEY_KPENTER;
    t[0x4E] = KEY_KPMINUS;
    t[0x4F] = KEY_F18;
    t[0x50] = KEY_F19;
    t[0x51] = KEY_KPEQUAL;
    t[0x52] = KEY_KP0;
    t[0x53] = KEY_KP1;
    t[0x54] = KEY_KP2;
    t[0x55] = KEY_KP3;
    t[0x56] = KEY_KP4;
    t[0x57] = KEY_KP5;
    t[0x58] = KEY_KP6;
    t[0x59] = KEY_KP7;
    t[0x5A] = KEY_F20;
    t[0x5B] = KEY_KP8;
    t[0x5C] = KEY_KP9;
    t[0x5D] = KEY_YEN;
    t[0x5E] = KEY_RO;
    t[0x5F] = KEY_KPJPCOMMA;
    t[0x60] = KEY_F5;
    t[0x61] = KEY_F6;
    t[0x62] = KEY_F7;
    t[0x63] = KEY_F3;
    t[0x64] = KEY_F8;
    t[0x65] = KEY_F9;
    t[0x66] = KEY_MUHENKAN;  // "eisu": back to Latin input
    t[0x67] = KEY_F11;
    t[0x68] = KEY_HENKAN;  // "kana"
    t[0x69] = KEY_F13;
    t[0x6A] = KEY_F16;
    t[0x6B] = KEY_F14;
    t[0x6D] = KEY_F10;
    t[0x6E] = KEY_COMPOSE;  // the context-menu key of PC keyboards
    t[0x6F] = KEY_F12;
    t[0x71] = KEY_F15;
    t[0x72] = KEY_INSERT;  // "help" sits where a PC keyboard has Insert
    t[0x73] = KEY_HOME;
    t[0x74] = KEY_PAGEUP;
    t[0x75] = KEY_DELETE;
    t[0x76] = KEY_F4;
    t[0x77] = KEY_END;
    t[0x78] = KEY_F2;
    t[0x79] = KEY_PAGEDOWN;
    t[0x7A] = KEY_F1;
    t[0x7B] = KEY_LEFT;
    t[0x7C] = KEY_RIGHT;
    t[0x7D] = KEY_DOWN;
    t[0x7E] = KEY_UP;
    return t;
}();

}  // namespace

std::optional<std::uint16_t> linuxKeyCodeForMacKeyCode(std::uint16_t macKeyCode) {
    // The range test must come first, as it guards the index. 0x80 is 128 and fails it; 0x3F
    // passes but holds kNone; 0x00 is a real key and gives KEY_A.
    if (macKeyCode >= kTable.size() || kTable[macKeyCode] == kNone) return std::nullopt;
    return kTable[macKeyCode];
}

}  // namespace kavora
