kavora_pkg(spdlog spdlog)
kavora_pkg(minizip minizip)
kavora_pkg(zlib zlib)
