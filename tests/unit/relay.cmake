# Portal relay tests: they start their own loopback HTTPS portal fake with the test CA.
add_executable(relay_tests
  "${CMAKE_CURRENT_LIST_DIR}/relay_dispatch_test.cpp"
)
target_link_libraries(relay_tests PRIVATE portal_relay GTest::gtest_main)
portal_relay_test_config(relay_tests)
gtest_discover_tests(relay_tests PROPERTIES LABELS unit TIMEOUT 60)
