# The program's own start-up pieces that need no window: navigation policy, the context and its icons.
add_executable(app_tests
  "${CMAKE_CURRENT_LIST_DIR}/app_navigation_policy_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/app_window_icon_test.cpp"
)
target_link_libraries(app_tests PRIVATE pemblo_app GTest::gtest_main)
add_file_table(app_tests "${PROJECT_SOURCE_DIR}/tests/window/fixtures/shell")
portal_relay_test_config(app_tests)
target_compile_definitions(app_tests PRIVATE PROJECT_VERSION_TEXT="${PROJECT_VERSION}")
add_unit_tests(app_tests)
