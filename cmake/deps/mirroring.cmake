# Screen mirroring: H.264 encoding and scaling (libavcodec, libswscale) and X11 screen capture
# (XCB with MIT-SHM, DAMAGE, XFIXES and RandR).
kavora_pkg(avcodec libavcodec)
kavora_pkg(avutil libavutil)
kavora_pkg(swscale libswscale)
kavora_pkg(xcb xcb)
kavora_pkg(xcb_shm xcb-shm)
kavora_pkg(xcb_damage xcb-damage)
kavora_pkg(xcb_xfixes xcb-xfixes)
kavora_pkg(xcb_randr xcb-randr)
