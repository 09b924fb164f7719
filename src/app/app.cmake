# The program's own start-up, context, main window and navigation policy, and its executable.
include("${CMAKE_CURRENT_LIST_DIR}/relay.cmake")  # portal_relay_config(), needed below
include("${CMAKE_CURRENT_LIST_DIR}/build_info.cmake")  # PEMBLO_IDENTIFIER, needed below

add_library(pemblo_app STATIC
  "${CMAKE_CURRENT_LIST_DIR}/context_builder.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/navigation_policy.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/setup_main_window.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/start_app.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/window_icon.cpp"
)
target_include_directories(pemblo_app PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(pemblo_app PUBLIC appshell appshell_groups portal_relay desktop_script pemblo_build_info)

# The window's icons, compiled in as a GResource under the identifier's resource path, where the shell adds them
# to the icon theme: the window has its icon also when the program runs uninstalled. The hicolor sizes are the
# ones installed below; icons/icon.png, the largest, lies at the path's root: the theme's last resort, should it
# not take the sized folders, and the source of the context's window icon pixels.
set(hicolor_icon_sizes 16 24 32 48 64 256)
string(REPLACE "." "/" icon_resource_prefix "/${PEMBLO_IDENTIFIER}/icons")
set(icon_resource_files "")
set(icon_resource_sources "")
foreach(size ${hicolor_icon_sizes})
  set(icon "hicolor/${size}x${size}/apps/pemblo-velmora.png")
  if(EXISTS "${PROJECT_SOURCE_DIR}/icons/${icon}")
    string(APPEND icon_resource_files "    <file alias=\"${size}x${size}/apps/${PEMBLO_IDENTIFIER}.png\">${icon}</file>\n")
    list(APPEND icon_resource_sources "${PROJECT_SOURCE_DIR}/icons/${icon}")
  endif()
endforeach()
if(EXISTS "${PROJECT_SOURCE_DIR}/icons/icon.png")
  string(APPEND icon_resource_files "    <file alias=\"${PEMBLO_IDENTIFIER}.png\">icon.png</file>\n")
  list(APPEND icon_resource_sources "${PROJECT_SOURCE_DIR}/icons/icon.png")
endif()
set(icon_resource_xml "${CMAKE_CURRENT_BINARY_DIR}/window_icons.gresource.xml")
file(CONFIGURE OUTPUT "${icon_resource_xml}" CONTENT "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<gresources>
  <gresource prefix=\"${icon_resource_prefix}\">
${icon_resource_files}  </gresource>
</gresources>
")
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
set(icon_resource_c "${CMAKE_CURRENT_BINARY_DIR}/window_icons_resource.c")
add_custom_command(
  OUTPUT "${icon_resource_c}"
  COMMAND "${GLIB_COMPILE_RESOURCES}" --sourcedir "${PROJECT_SOURCE_DIR}/icons" --generate-source --manual-register
          --c-name window_icons --target "${icon_resource_c}" "${icon_resource_xml}"
  DEPENDS "${icon_resource_xml}" ${icon_resource_sources}
  COMMENT "Compiling the window icons into a resource")
target_sources(pemblo_app PRIVATE "${icon_resource_c}")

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
foreach(size ${hicolor_icon_sizes})
  set(icon "${PROJECT_SOURCE_DIR}/icons/hicolor/${size}x${size}/apps/pemblo-velmora.png")
  if(EXISTS "${icon}")
    install(FILES "${icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            RENAME ${PEMBLO_IDENTIFIER}.png)
  endif()
endforeach()
