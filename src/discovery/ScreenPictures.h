#pragma once
// The pictures of the device-list, search and history screens, drawn here by their names (the
// names the screens give them: "ic_list_refresh_normal", "ic_historyDevice_down_pressed", ...).
// Sizes are in device-independent pixels; each is drawn at twice the resolution.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kavora::pictures {

inline constexpr char kListRefreshNormal[] = "ic_list_refresh_normal";
inline constexpr char kListRefreshPressed[] = "ic_list_refresh_pressed";
inline constexpr char kHistoryDownNormal[] = "ic_historyDevice_down_normal";
inline constexpr char kHistoryDownPressed[] = "ic_historyDevice_down_pressed";
inline constexpr char kHistoryUpNormal[] = "ic_historyDevice_up_normal";
inline constexpr char kHistoryUpPressed[] = "ic_historyDevice_up_pressed";
inline constexpr char kHistoryEmpty[] = "ic_historyDevice_empty";
inline constexpr char kIpOrPinConnect[] = "ic_ipOrPin_connect";
inline constexpr char kIpOrPinLine[] = "ic_ipOrPin_line";

// The picture of that name; a transparent one for a name it does not know.
QPixmap picture(const QString& name, int size);
QIcon icon(const QString& name, int size);

// One frame of the searching picture: rings that spread from a screen in the middle; phase in
// [0, 1) moves them outwards.
QPixmap searchingPicture(int size, double phase);

// The accent of the screens (the connect buttons, the field's button).
QColor accent();

}  // namespace kavora::pictures
