# Host preview: H.264 decoding (libavcodec, from mirroring.cmake) and conversion to BGRA
# (libswscale).
kavora_pkg(swscale libswscale)
