# The desktop-adaptation script, compiled in as text. PORTAL_BASE_URL is defined by each executable that links this.
add_library(desktop_script STATIC "${CMAKE_CURRENT_LIST_DIR}/desktop_script.cpp")
target_include_directories(desktop_script PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(desktop_script PRIVATE appshell_core pemblo_build_info)
embed_text(desktop_script DESKTOP_ADAPTATION_JS "${CMAKE_CURRENT_LIST_DIR}/desktop-adaptation.js")
