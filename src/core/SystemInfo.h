#pragma once
// Facts about this machine and the application's folders.
#include <QString>

namespace kavora::KavoraGlobal {

// <user cache folder>/<bundle id> ($XDG_CACHE_HOME, else ~/.cache); the temporary folder when no
// cache folder is known. Not created here.
QString appCachePath();

// The machine's model name: the firmware's product name (/sys/class/dmi/id/product_name), else
// the device tree's model (ARM boards), else "Just an Apple Computer".
QString machineModel();

// The CPU's maker as the capture path needs it, from /proc/cpuinfo: "Apple" for an Apple CPU
// implementer (0x61), "Intel" for GenuineIntel, else "unknow". Start-up records it with
// setMacCpuChipBrand.
QString readMacCpuChipBrand();

}  // namespace kavora::KavoraGlobal
