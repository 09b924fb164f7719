add_executable(permission_tests
  ${CMAKE_CURRENT_LIST_DIR}/permission_set_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permission_check_test.cpp
)
# The program's own grant rule over the shell's manifests.
target_link_libraries(permission_tests PRIVATE pemblo_app GTest::gtest_main)
add_unit_tests(permission_tests)

# The built-in groups' parts that need no display: vocabulary, paths, images, events, menus.
find_package(ZLIB REQUIRED)  # the image tests write their PNGs
add_executable(permission_group_tests
  ${CMAKE_CURRENT_LIST_DIR}/permission_groups_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permission_group_parts_test.cpp
)
target_include_directories(permission_group_tests PRIVATE ${PROJECT_SOURCE_DIR}/src/shell/groups)
target_link_libraries(permission_group_tests PRIVATE appshell_groups PkgConfig::GTK4 ZLIB::ZLIB GTest::gtest_main)
target_compile_definitions(permission_group_tests PRIVATE PROJECT_VERSION_TEXT="${PROJECT_VERSION}")
add_unit_tests(permission_group_tests)
