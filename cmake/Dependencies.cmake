# Libraries the whole project uses; each subsystem finds the rest in cmake/deps/<name>.cmake.
# Imported targets are named kavora::<name>.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network DBus Test)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

if(KAVORA_BUILD_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
if(KAVORA_BUILD_BENCH)
    find_package(benchmark QUIET)
endif()

# kavora_pkg(<name> <pkg-config module>) -> target kavora::<name>
macro(kavora_pkg name module)
    if(NOT TARGET kavora::${name})
        pkg_check_modules(KAVORA_PKG_${name} REQUIRED IMPORTED_TARGET GLOBAL ${module})
        add_library(kavora::${name} ALIAS PkgConfig::KAVORA_PKG_${name})
    endif()
endmacro()

file(GLOB kavora_dep_files ${CMAKE_CURRENT_LIST_DIR}/deps/*.cmake)
foreach(f ${kavora_dep_files})
    include(${f})
endforeach()
