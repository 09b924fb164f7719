# bench/startup.py compares the app's start with a bare WebKitGTK window (not a test; see README).
add_executable(startup_floor "${CMAKE_CURRENT_LIST_DIR}/startup_floor.cpp")
target_link_libraries(startup_floor PRIVATE PkgConfig::GTK4 PkgConfig::WEBKIT)
