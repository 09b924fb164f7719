# Portal relay tests: they start their own loopback HTTPS portal fake with the test CA.
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
add_executable(relay_tests
  "${CMAKE_CURRENT_LIST_DIR}/relay_fake_portal.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/relay_call.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/relay_dispatch_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/relay_arguments_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/relay_exchange_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/relay_redirect_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/relay_reply_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/relay_load_test.cpp"
)
target_link_libraries(relay_tests PRIVATE
  portal_relay failing_new OpenSSL::SSL ZLIB::ZLIB PkgConfig::GLIB GTest::gtest_main)
target_compile_definitions(relay_tests PRIVATE
  PEMBLO_TEST_PORTAL_BASE_URL="${PEMBLO_TEST_PORTAL_BASE_URL}"
  PEMBLO_TEST_PORTAL_CERT="${PEMBLO_TEST_PORTAL_CERT}"
  PEMBLO_TEST_PORTAL_KEY="${PEMBLO_TEST_PORTAL_KEY}"
  PEMBLO_TEST_UNTRUSTED_CA="${PROJECT_SOURCE_DIR}/tests/fixtures/tls/other-ca.pem"
  PEMBLO_TEST_UNTRUSTED_CERT="${PROJECT_SOURCE_DIR}/tests/fixtures/tls/untrusted.pem"
  PEMBLO_TEST_UNTRUSTED_KEY="${PROJECT_SOURCE_DIR}/tests/fixtures/tls/untrusted.key")
portal_relay_test_config(relay_tests)
add_unit_tests(relay_tests TIMEOUT 120)
