# Download names and the exclusive creation of download files (the core behind the shell's download handling).
add_executable(download_tests "${CMAKE_CURRENT_LIST_DIR}/download_name_test.cpp" "${CMAKE_CURRENT_LIST_DIR}/download_file_test.cpp")
target_link_libraries(download_tests PRIVATE appshell_core GTest::gtest_main)
add_unit_tests(download_tests)
