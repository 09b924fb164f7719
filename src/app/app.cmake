# The program's own start-up, context, main window and navigation policy, and its executable.
include("${CMAKE_CURRENT_LIST_DIR}/relay.cmake")  # portal_relay_config(), needed below
include("${CMAKE_CURRENT_LIST_DIR}/build_info.cmake")  # PEMBLO_IDENTIFIER, needed below

add_library(pemblo_app STATIC
  "${CMAKE_CURRENT_LIST_DIR}/app_context.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/navigation_policy.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/setup_main_window.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/start_app.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/window_icon.cpp"
)
target_include_directories(pemblo_app PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(pemblo_app PUBLIC appshell appshell_groups portal_relay desktop_script pemblo_build_info)

# The window icon's pixels come from icons/icon.png when the build has it.
file(GLOB window_icon_png CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/icons/icon.png")
if(window_icon_png)
  embed_text(pemblo_app WINDOW_ICON_PNG "${window_icon_png}")
else()
  file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/no_window_icon.cpp" CONTENT
       "#include <string_view>\nextern const std::string_view WINDOW_ICON_PNG;\nconst std::string_view WINDOW_ICON_PNG;\n")
  target_sources(pemblo_app PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/no_window_icon.cpp")
endif()

# pemblo_executable(<target> <front-end folder> <main source>): the program with a given front end.
# The portal constants are set by the caller (portal_relay_config or portal_relay_test_config).
function(pemblo_executable target folder main_source)
  add_executable(${target} "${main_source}")
  target_link_libraries(${target} PRIVATE pemblo_app)
  add_file_table(${target} "${folder}")
endfunction()

pemblo_executable(pemblo-velmora "${PROJECT_SOURCE_DIR}/dist" "${CMAKE_CURRENT_LIST_DIR}/main.cpp")
portal_relay_config(pemblo-velmora)

# Installed: the program, its desktop entry and its icon in the hicolor theme. GTK 4 takes window icons
# by theme name only, so the window names the icon after the identifier and the theme supplies the pixels.
include(GNUInstallDirs)
install(TARGETS pemblo-velmora RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${CMAKE_CURRENT_LIST_DIR}/${PEMBLO_IDENTIFIER}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
foreach(size 16 24 32 48 64 256)
  set(icon "${PROJECT_SOURCE_DIR}/icons/hicolor/${size}x${size}/apps/pemblo-velmora.png")
  if(EXISTS "${icon}")
    install(FILES "${icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            RENAME ${PEMBLO_IDENTIFIER}.png)
  endif()
endforeach()
