#pragma once
// The application's look in one place: colours, fonts and the two button faces that every
// window uses. Sizes are in device-independent pixels.
#include <QColor>
#include <QFont>
#include <QString>

namespace kavora {
class FlatButton;
class PlainTextLabel;
}  // namespace kavora

namespace kavora::style {

inline const QColor kAccent{0x2f, 0x7c, 0xf6};
inline const QColor kAccentPressed{0x1d, 0x5f, 0xd1};
inline const QColor kTitleText{0x1f, 0x23, 0x29};
inline const QColor kBodyText{0x4e, 0x59, 0x69};
inline const QColor kErrorText{0xd9, 0x3b, 0x36};
inline const QColor kBorder{0xc9, 0xcf, 0xd8};
inline const QColor kBorderPressed{0xa9, 0xb1, 0xbd};
inline const QColor kHoverFill{0xee, 0xf1, 0xf5};
inline const QColor kPressedFill{0xe1, 0xe6, 0xec};
inline const QColor kFieldFill{0xf5, 0xf7, 0xfa};

inline constexpr int kWindowMargin = 24;
inline constexpr int kButtonHeight = 34;

// The application font at a pixel size.
QFont font(int pixelSize, bool bold = false);

// Filled accent face: the action a window is about.
void stylePrimaryButton(FlatButton* button);
// White face with a grey border: cancel, close, the other choice.
void styleSecondaryButton(FlatButton* button);

// The style sheet of the windows' text fields: rounded, grey border, accent border with focus.
QString fieldStyleSheet();
// The red hint under a field ("InputEmptyTipContext"), hidden, keeping its place when hidden so
// that the window does not jump when it shows.
void styleInputEmptyTip(PlainTextLabel* hint, int width);

}  // namespace kavora::style
