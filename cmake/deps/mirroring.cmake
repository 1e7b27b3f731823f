# Screen mirroring: H.264 encoding (libavcodec), scaling and conversion to YUV (libyuv) and X11
# screen capture (XCB with MIT-SHM, DAMAGE, XFIXES and RandR).
kavora_pkg(avcodec libavcodec)
kavora_pkg(avutil libavutil)
# libyuv comes without a pkg-config file.
if(NOT TARGET kavora::yuv)
    find_path(KAVORA_YUV_INCLUDE_DIR libyuv.h REQUIRED)
    find_library(KAVORA_YUV_LIBRARY yuv REQUIRED)
    add_library(kavora::yuv UNKNOWN IMPORTED GLOBAL)
    set_target_properties(kavora::yuv PROPERTIES IMPORTED_LOCATION "${KAVORA_YUV_LIBRARY}"
                          INTERFACE_INCLUDE_DIRECTORIES "${KAVORA_YUV_INCLUDE_DIR}")
endif()
kavora_pkg(xcb xcb)
kavora_pkg(xcb_shm xcb-shm)
kavora_pkg(xcb_damage xcb-damage)
kavora_pkg(xcb_xfixes xcb-xfixes)
kavora_pkg(xcb_randr xcb-randr)
