# The shell's pure core: embedded file table, request paths, bridge messages and routing.
add_executable(shell_tests
  "${CMAKE_CURRENT_LIST_DIR}/shell_file_table_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/shell_file_request_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/shell_bridge_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/shell_url_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/shell_task_pool_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/shell_main_thread_test.cpp"
)
target_link_libraries(shell_tests PRIVATE appshell_core GTest::gtest_main)
set(shell_fixture "${PROJECT_SOURCE_DIR}/tests/window/fixtures/shell")
add_file_table(shell_tests "${shell_fixture}" SYMBOL fixture_files)
target_compile_definitions(shell_tests PRIVATE SHELL_FIXTURE_DIR="${shell_fixture}")
add_unit_tests(shell_tests)

# Reading page messages out of the script engine: needs the engine, not a display.
add_executable(shell_message_text_tests "${CMAKE_CURRENT_LIST_DIR}/shell_message_text_test.cpp")
target_link_libraries(shell_message_text_tests PRIVATE appshell GTest::gtest_main)
add_unit_tests(shell_message_text_tests)

# JSON text read while errno is disturbed: its own program, since it replaces the C library's integer readers.
add_executable(shell_json_text_tests "${CMAKE_CURRENT_LIST_DIR}/shell_json_text_test.cpp")
target_link_libraries(shell_json_text_tests PRIVATE appshell_core GTest::gtest_main)
add_unit_tests(shell_json_text_tests)
