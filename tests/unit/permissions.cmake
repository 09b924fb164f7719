add_executable(permission_tests
  ${CMAKE_CURRENT_LIST_DIR}/permission_set_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permission_check_test.cpp
)
target_link_libraries(permission_tests PRIVATE appshell_core GTest::gtest_main)
gtest_discover_tests(permission_tests PROPERTIES LABELS unit TIMEOUT 10)
