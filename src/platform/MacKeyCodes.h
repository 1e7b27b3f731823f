#pragma once
// The receiver names keys by the virtual key codes of the original keyboard tables (positions on
// an ANSI keyboard, plus the ISO and JIS extras); the desktop takes Linux input key codes.
#include <cstdint>
#include <optional>

namespace kavora {

// The Linux key code (KEY_*) at the position of that virtual key code; none for codes that no
// key of a PC keyboard matches.
std::optional<std::uint16_t> linuxKeyCodeForMacKeyCode(std::uint16_t macKeyCode);

// The virtual key code that types a line feed where a layout has none: 52, the Enter key of
// small keyboards (the keypad's Enter here).
inline constexpr std::uint16_t kMacNewlineKeyCode = 0x34;

}  // namespace kavora
