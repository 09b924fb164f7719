# The desktop-adaptation script as the shell receives it, with a portal of its own.
add_executable(desktop_script_tests "${CMAKE_CURRENT_LIST_DIR}/desktop_script_test.cpp")
target_link_libraries(desktop_script_tests PRIVATE desktop_script appshell_core GTest::gtest_main)
portal_relay_test_config(desktop_script_tests)
target_compile_definitions(desktop_script_tests PRIVATE
  DESKTOP_SCRIPT_SOURCE="${PROJECT_SOURCE_DIR}/src/app/desktop_script/desktop-adaptation.js"
  PROJECT_VERSION_TEXT="${PROJECT_VERSION}")
add_unit_tests(desktop_script_tests)
