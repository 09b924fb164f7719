# The shell's built-in command groups: GTK and WebKit adapters over the shell's windows and web views.
add_library(appshell_groups STATIC
  ${CMAKE_CURRENT_LIST_DIR}/builtin_groups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_command_group.cpp
  ${CMAKE_CURRENT_LIST_DIR}/group_args.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resource_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event_hub.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_watch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/path_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/path_group.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event_group.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_query.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_group.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webview_group.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_group.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_group.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_group.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_opener_file_group.cpp
)
# The adapter over the running application, once the shell's GTK layer is there.
if(TARGET appshell)
  target_sources(appshell_groups PRIVATE ${CMAKE_CURRENT_LIST_DIR}/app_access.cpp)
  target_link_libraries(appshell_groups PUBLIC appshell)
endif()
target_include_directories(appshell_groups PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
# The shell is built and versioned with the project it is part of.
target_compile_definitions(appshell_groups PRIVATE APPSHELL_VERSION="${PROJECT_VERSION}")
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(appshell_groups PUBLIC appshell_core PRIVATE PkgConfig::GTK4 PkgConfig::WEBKIT PkgConfig::X11)
