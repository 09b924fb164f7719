# The program's version and identifier, set once and read everywhere: by C++ through build_info.h (target
# pemblo_build_info), by the desktop-adaptation script (filled in from C++), by the installed files and by the
# compiled-in icons. The version is project(VERSION) of the top-level CMakeLists.txt.
#
# Guarded so a file that needs PEMBLO_IDENTIFIER before this one is globbed may include it itself.
include_guard(GLOBAL)

set(PEMBLO_IDENTIFIER "de.halvorine.pemblovelmora")

configure_file("${CMAKE_CURRENT_LIST_DIR}/build_info.h.in" "${CMAKE_CURRENT_BINARY_DIR}/build_info/build_info.h" @ONLY)
add_library(pemblo_build_info INTERFACE)
target_include_directories(pemblo_build_info INTERFACE "${CMAKE_CURRENT_BINARY_DIR}/build_info")
