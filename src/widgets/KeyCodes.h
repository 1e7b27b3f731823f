#pragma once
// The key codes that windows and text fields report to their operators: the codes of the
// original keyboard layout tables, so that operators and logs read the same everywhere.
#include <QKeyEvent>
#include <cstdint>

namespace kavora {

inline constexpr std::uint16_t kReturnKeyCode = 36;
inline constexpr std::uint16_t kKeypadEnterKeyCode = 76;

// The main Return key (not the keypad's Enter).
inline bool isReturnKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return && !(event.modifiers() & Qt::KeypadModifier);
}

// The code written to logs for a key: the two above by name, else the X11 key code.
inline int loggedKeyCode(const QKeyEvent& event) {
    if (isReturnKey(event)) return kReturnKeyCode;
    if (event.key() == Qt::Key_Enter) return kKeypadEnterKeyCode;
    return static_cast<int>(event.nativeScanCode());
}

}  // namespace kavora
