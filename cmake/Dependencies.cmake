# Every library the project links, found once. Targets are named kavora::<name>.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network DBus Test)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(SPDLOG REQUIRED IMPORTED_TARGET GLOBAL spdlog)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET GLOBAL minizip)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET GLOBAL zlib)
add_library(kavora::spdlog ALIAS PkgConfig::SPDLOG)
add_library(kavora::minizip ALIAS PkgConfig::MINIZIP)
add_library(kavora::zlib ALIAS PkgConfig::ZLIB)

if(KAVORA_BUILD_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
if(KAVORA_BUILD_BENCH)
    find_package(benchmark QUIET)
endif()
