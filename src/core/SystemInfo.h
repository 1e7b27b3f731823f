#pragma once
// Facts about this machine and the application's folders.
#include <QString>

namespace kavora::KavoraGlobal {

// <user cache folder>/<bundle id> ($XDG_CACHE_HOME, else ~/.cache); the temporary folder when no
// cache folder is known. Not created here.
QString appCachePath();

}  // namespace kavora::KavoraGlobal
