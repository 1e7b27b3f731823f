# The cast: binary property lists of the mirroring control requests (libplist), input injection
# (XTest), the displays (RandR) and the keyboard layout (xkbcommon over the X keymap).
kavora_pkg(plist libplist-2.0)
kavora_pkg(xcb xcb)
kavora_pkg(xcb_xtest xcb-xtest)
kavora_pkg(xcb_randr xcb-randr)
kavora_pkg(xcb_xkb xcb-xkb)
kavora_pkg(xkbcommon xkbcommon)
kavora_pkg(xkbcommon_x11 xkbcommon-x11)
