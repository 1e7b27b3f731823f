#pragma once
// The session and casting screens' pictures by their image names ("ic_signal_green",
// "ic_camera_open", "ic_share_pause_normal", "ic_casting", ...), drawn here: the link-quality bars
// in their colour and the camera button's three states.
#include <QPixmap>
#include <QString>

namespace kavora::icons {

QPixmap sessionImage(const QString& name, int size = 24);

}  // namespace kavora::icons
